// The credential block at the start of the settings sector, decrypted and
// checked in each form a management firmware reads (the first byte picks it) and
// with a key text from the input.
#include <cstring>
#include <vector>

#include "crypto/credential_block.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const CREDENTIAL_FORM kForms[] = {CredentialFormPlain, CredentialFormSettingsKey, CredentialFormPassPhrase};
  const CREDENTIAL_FORM form = kForms[data[0] % 3];
  std::vector<UCHAR> sector(4096, 0xFF);
  const size_t n = size - 1 < sector.size() ? size - 1 : sector.size();
  memcpy(sector.data(), data + 1, n);
  // A key text: whatever follows the block, up to a zero, as the AESKEY value.
  std::string keyText;
  for (size_t i = CREDENTIAL_BLOCK_BYTES; i < n && sector[i] && keyText.size() < 16; ++i) keyText += char(sector[i]);
  CREDENTIAL_CIPHER cipher;
  CredentialCipherForForm(form, keyText.empty() ? nullptr : keyText.c_str(), &cipher);
  CredentialBlockChecks(sector.data(), &cipher);
  if (CredentialBlockDecrypt(sector.data(), &cipher)) CredentialBlockEncrypt(sector.data(), &cipher);
  CredentialCipherWipe(&cipher);
  return 0;
}
