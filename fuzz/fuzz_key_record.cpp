// The key-and-certificate record of the flash: arbitrary bytes read as a
// record under the default key and under a key taken from the input.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/credential_block.h"
#include "crypto/key_record.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UCHAR cert[KEY_RECORD_CERT_BYTES];
  // The sector as the flash holds it: the input, then erased bytes.
  std::vector<UCHAR> sector(KEY_RECORD_SECTOR_BYTES, 0xFF);
  memcpy(sector.data(), data, size < sector.size() ? size : sector.size());
  mbedtls_rsa_context rsa;
  KeyRecordRsaInit(&rsa);
  VdlDecryptCredential(sector.data(), cert, &rsa);
  mbedtls_rsa_free(&rsa);

  // A record of exactly the input's length, plain bytes under the default
  // cipher: the lengths in it are what the fuzzer steers.
  CREDENTIAL_CIPHER cipher;
  CredentialCipherFromText(nullptr, 0, &cipher);
  std::vector<UCHAR> record(data, data + size);
  ULONG certLen = 0;
  KeyRecordRsaInit(&rsa);
  KeyRecordRead(record.data(), static_cast<ULONG>(record.size()), cipher.Key, cert, sizeof cert, &certLen, &rsa);
  mbedtls_rsa_free(&rsa);

  // A record built as the writer builds it: the input up to the first zero
  // is the certificate, each further zero-separated text a component,
  // encrypted with its padding; so the reader's text and number checks see
  // what the fuzzer chose.
  std::vector<UCHAR> built(KEY_RECORD_SECTOR_BYTES, 0xFF);
  size_t end = 0;
  while (end < size && data[end]) ++end;
  long length = snprintf(reinterpret_cast<char*>(built.data()), 16, "%zu\n", end);
  if (end > built.size() - 16) return 0;
  memcpy(built.data() + length, data, end);
  length += static_cast<long>(end);
  mbedtls_aes_context encrypt;
  mbedtls_aes_init(&encrypt);
  mbedtls_aes_setkey_enc(&encrypt, cipher.Key, 128);
  for (size_t from = end + 1; from < size;) {
    size_t to = from;
    while (to < size && data[to]) ++to;
    std::string text(reinterpret_cast<const char*>(data + from), to - from);
    if (generateCipher(&encrypt, text.c_str(), built.data(), &length, static_cast<long>(built.size())) != 0) break;
    from = to + 1;
  }
  mbedtls_aes_free(&encrypt);
  KeyRecordRsaInit(&rsa);
  KeyRecordRead(built.data(), static_cast<ULONG>(length), cipher.Key, cert, sizeof cert, &certLen, &rsa);
  mbedtls_rsa_free(&rsa);
  return 0;
}
