/*
 * Each access maps its address to one stored word, then lets that word's optional hook change what
 * is read or react to what was written.
 */
#include "sim/word_space.h"

namespace sim {

uint32_t WordSpace::Read(uint32_t address) {
  size_t i = Index(address);
  auto hook = hooks_.find(i);
  if (hook != hooks_.end() && hook->second.read) return hook->second.read(words_[i]);
  return words_[i];
}

void WordSpace::Write(uint32_t address, uint32_t value, uint8_t laneMask) {
  size_t i = Index(address);
  uint32_t mask = LaneBits(laneMask);
  // A laneMask of 0x2 replaces bits 8 to 15 only.
  words_[i] = (words_[i] & ~mask) | (value & mask);
  auto hook = hooks_.find(i);
  if (hook != hooks_.end() && hook->second.write) hook->second.write(words_[i], laneMask);
}

}  // namespace sim
