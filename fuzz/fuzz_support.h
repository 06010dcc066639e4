// What the fuzz targets share: their input as a file, quiet consoles, a model
// picked from the first input byte, and the scaffolding that differs between
// a target and its slow twin.
//
// Each target is built twice from the same source, with the same input
// format and seeds: the fast target (fuzz_<name>) keeps its files in a
// memory-backed folder and its eFuse cells in memory behind the cell-access
// layer's array backend; the slow one (fuzz_<name>_slow, for the targets
// that have files or an eFuse) writes real files in a folder on the disk
// and reads the cells through a simulated controller's access register.
// What is parsed and decided is the same code in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/adapter.h"
#include "support/efuse_bench.h"

namespace fuzz {

// Writes the input to a file of that name in the target's own temporary
// folder, dated as written before the run, and returns its path.
std::string InputFile(const uint8_t* data, size_t size, const char* name = "input");

// The input as a station's log that grows in two steps (its first byte
// says where the first ends), in one file of the target's folder emptied for
// each input; step is called with the log's path after each of them.
void GrowStationLog(const uint8_t* data, size_t size, const std::function<void(const std::string& path)>& step);

// Sends the program's console output nowhere: PlatPrintf formats nothing,
// and the rest of standard output goes to /dev/null (libFuzzer reports on
// standard error).
void QuietConsole();

// One of the models, chosen by byte: spread over the families and the three
// eFuse generations.
GNIC_CHIP_TYPE ModelOf(uint8_t byte);
// One of the models that carry an eFuse.
GNIC_CHIP_TYPE EfuseModelOf(uint8_t byte);

// A model identified as a run does, over an eFuse array that starts with
// `cells` (blank beyond them): in memory, or (slow twin) behind a simulated
// controller. The bench is built afresh in the same place for every input
// (the allocator's quarantine would give a new one fresh pages each time);
// it lasts until the next call.
testsupport::EfuseBench& EfuseBenchFor(GNIC_CHIP_TYPE model, const std::vector<uint8_t>& cells = {});
// The scaffold's part of it: builds the bench into `bench`.
void BuildEfuseBench(std::optional<testsupport::EfuseBench>& bench, GNIC_CHIP_TYPE model,
                     const std::vector<uint8_t>& cells);

// The folder the input files go to (one per process, removed at its end).
std::string InputFolder();

}  // namespace fuzz
