#include "sim/stats.h"

#include <nlohmann/json.hpp>

namespace sim {

std::string StatsJson(const Stats& s, uint64_t virtualUs) {
  nlohmann::ordered_json j;
  j["virtual_us"] = virtualUs;
  j["port_reads"] = s.port_reads;
  j["port_writes"] = s.port_writes;
  j["pci_bios_calls"] = s.pci_bios_calls;
  j["eeprom_word_writes"] = s.eeprom_word_writes;
  j["efuse_burns"] = s.efuse_burns;
  j["flash_page_programs"] = s.flash_page_programs;
  j["flash_sector_erases"] = s.flash_sector_erases;
  j["flash_block_erases"] = s.flash_block_erases;
  j["flash_commands_while_busy"] = s.flash_commands_while_busy;
  j["flash_unstable_data_edges"] = s.flash_unstable_data_edges;
  j["bios_notifications"] = s.bios_notifications;
  j["delay_us"] = s.delay_us;
  return j.dump(2) + "\n";
}

}  // namespace sim
