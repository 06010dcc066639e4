// What a run did on the simulated board, written to the stats file at exit.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct Stats {
  uint64_t port_reads = 0;
  uint64_t port_writes = 0;
  uint64_t pci_bios_calls = 0;
  uint64_t eeprom_word_writes = 0;
  uint64_t efuse_burns = 0;
  uint64_t flash_page_programs = 0;
  uint64_t flash_sector_erases = 0;
  uint64_t flash_block_erases = 0;
  // Commands a busy flash ignored, and data bits that changed with the clock
  // edge that samples them: both are driver faults.
  uint64_t flash_commands_while_busy = 0;
  uint64_t flash_unstable_data_edges = 0;
  uint64_t bios_notifications = 0;
  uint64_t delay_us = 0;  // virtual time the program spent in the platform delay
};

// The stats file's content: one JSON object with virtual_us and every count.
std::string StatsJson(const Stats& stats, uint64_t virtualUs);

}  // namespace sim
