// The settings file (ETHBURN.KEY): keyword lines over the built-in defaults;
// a file with an error changes nothing.
#include <cstring>

#include "core/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetEthburnSettings();
  const ETHBURN_SETTINGS before = *EthburnSettings();
  std::string path = fuzz::InputFile(data, size, "ETHBURN.KEY");
  if (LoadEthburnSettings(path.c_str()) != 0 && memcmp(&before, EthburnSettings(), sizeof before) != 0) {
    __builtin_trap();  // a refused file must leave the settings as they were
  }
  const ETHBURN_SETTINGS* s = EthburnSettings();
  // The texts stay terminated within their fields.
  if (strnlen(s->CredentialKey, sizeof s->CredentialKey) == sizeof s->CredentialKey ||
      strnlen(s->CredentialIv, sizeof s->CredentialIv) == sizeof s->CredentialIv ||
      strnlen(s->CredentialIvRevF, sizeof s->CredentialIvRevF) == sizeof s->CredentialIvRevF ||
      strnlen(s->PassPhrase, sizeof s->PassPhrase) == sizeof s->PassPhrase) {
    __builtin_trap();
  }
  return 0;
}
