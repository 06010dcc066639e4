// The eFuse record walkers and item decoders over an arbitrary array of a
// model of each generation (the first byte picks it, the rest are the cells).
#include <vector>

#include "efuse/efuse_items.h"
#include "efuse/efuse_records.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> cells(data + 1, data + (size > 257 ? 257 : size));
  PMP_ADAPTER a = fuzz::EfuseBenchFor(fuzz::EfuseModelOf(data[0]), cells).adapter();
  const uint8_t pick = data[0];
  SeekEndOfOTPAutolaod(a, 0);
  SeekEndOfOTPAutolaod(a, 1);
  SeekChannelData(a, static_cast<UCHAR>(1 + (pick >> 4) % 6), 0x10, 0x12345678, 4, pick & 1);
  SeekGphyEphyAndEndOfOtp(a, static_cast<SHORT>(pick & 7), 0x10, 0x1234, 2, pick & 0x80);
  IdenticalItemFound(a, static_cast<SHORT>(pick & 7), 0x10, 0x1234, 2, pick & 0x80);
  InitEFuseTable(a);
  SetEFuseTableFromNic(a);
  ParseEFuseInfoFromNic(a);
  CheckNICEfuseContent(a);
  // The printed dump decides nothing from the cells: half of the inputs
  // (bit 3 of the first byte) take its printing path.
  DumpEFuse(a, (pick & 0x08) ? TRUE : FALSE, TRUE);
  DispNicPgVer(a);
  return 0;
}
