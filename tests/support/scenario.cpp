/*
 * Builds machine descriptions as JSON text, runs an edition against them in a temporary folder,
 * and reads back what it left there. The constructor stores the board file that Run later names by
 * relative path, so the folder must be the child's working directory. Files persist between runs
 * of one Scenario, so a later run starts from what an earlier one wrote.
 */
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace testsupport {

Scenario::Scenario(const std::string& boardJson) { dir_.Write("board.json", boardJson); }

void Scenario::WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  // The string is built by length, so zero bytes are kept.
  dir_.Write(name, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> Scenario::ReadBytes(const std::string& name) const {
  std::string content = dir_.Read(name);
  return std::vector<uint8_t>(content.begin(), content.end());
}

RunResult Scenario::Run(const std::string& edition, const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> all = {"--programmer", "sim:board.json"};
  all.insert(all.end(), args.begin(), args.end());
  return RunTool(BinPath(edition), all, input, dir_.path());
}

std::string MachineFile(const std::string& devices, const std::string& topKeys) {
  return "{" + (topKeys.empty() ? "" : topKeys + ", ") + R"("devices": [)" + devices + "]}";
}

std::string OneControllerBoard(const std::string& model, const std::string& extraKeys, const std::string& topKeys) {
  // The bridge leads to bus 1, where the device below sits; changing one bus number requires
  // changing the other.
  std::string bridge = R"("bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}])";
  std::string device = R"({"bus": 1, "dev": 0, "model": ")" + model + "\"" + (extraKeys.empty() ? "" : ", " + extraKeys) + "}";
  return MachineFile(device, topKeys.empty() ? bridge : bridge + ", " + topKeys);
}

uint64_t PortAccesses(const std::string& statsJson) {
  // With exceptions turned off, malformed text gives a discarded value, which fails the object
  // test below.
  nlohmann::json stats = nlohmann::json::parse(statsJson, nullptr, false);
  if (!stats.is_object() || !stats.contains("port_reads") || !stats.contains("port_writes") ||
      !stats["port_reads"].is_number_unsigned() || !stats["port_writes"].is_number_unsigned()) {
    ADD_FAILURE() << "no port counts in the stats file: " << statsJson;
    return 0;
  }
  return stats["port_reads"].get<uint64_t>() + stats["port_writes"].get<uint64_t>();
}

uint64_t PortAccesses(const Scenario& s) { return PortAccesses(s.Read("stats.json")); }

std::string After(const std::string& text, const std::string& from) {
  size_t at = text.find(from);
  return at == std::string::npos ? "" : text.substr(at);
}

}  // namespace testsupport
