/*
 * Turns model values and free text into names for test cases, with fallbacks so that the result is
 * not empty.
 */
#include "support/test_names.h"

#include <cctype>

#include "sim/model_table.h"

namespace testsupport {

std::string ModelName(int chipType) {
  for (const sim::ModelInfo* m = sim::ModelsBegin(); m != sim::ModelsEnd(); ++m) {
    if (m->chip_type == chipType) return m->name;
  }
  return "model" + std::to_string(chipType);
}

// Separators are added only between kept characters: " 8-bit, x16 " becomes 8_bit_x16.
std::string CaseName(const std::string& text) {
  std::string name;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "none" : name;
}

}  // namespace testsupport
