// Names for parameterised cases, so that ctest lists them readably.
#pragma once

#include <string>

namespace testsupport {

// The chip-type enumerator name of a model value ("VXG9revB").
std::string ModelName(int chipType);
// Letters and digits kept, every other run of characters one '_'.
std::string CaseName(const std::string& text);

}  // namespace testsupport
