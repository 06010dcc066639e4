// The command line: the ledger's options taken out first, as a run does,
// then every option and its values (addresses, node IDs, UUIDs, host names,
// numbers, file names), one argument per input line, in the edition the
// first byte picks.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "fuzz_support.h"
#include "ledger/ledger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  if (!freopen("/dev/null", "r", stdin)) abort();  // a prompt finds no answer
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const ULONG kEditions[] = {SUPP_NIC_F1, SUPP_NIC_F10, SUPP_NIC_G1, SUPP_NIC_P1, SUPP_NIC_ALL};
  std::vector<std::string> args = {"ethburn"};
  std::string arg;
  for (size_t i = 1; i < size && args.size() < 64; ++i) {
    if (data[i] == '\n') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (!arg.empty()) args.push_back(arg);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  LedgerOptions ledger;
  if (!LedgerTakeOptions(&argc, argv.data(), &ledger)) return 0;
  MP_ADAPTER a{};
  a.PgSuppNic = kEditions[data[0] % 5];
  ParseArg(&a, argc, argv.data());
  return 0;
}
