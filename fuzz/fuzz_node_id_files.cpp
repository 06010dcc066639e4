// The node-ID input files: the text dump of /mapmac and the file of /fmac.
#include "eeprom/node_id_input_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz::InputFile(data, size, "node.txt");
  MP_ADAPTER a{};
  ReadNodeIdFromMapFile(&a, path.c_str());
  MP_ADAPTER b{};
  ReadNodeIdFromFile(&b, 1, path.c_str());
  return 0;
}
