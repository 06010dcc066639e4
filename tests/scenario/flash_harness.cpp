/*
 * Builds the inputs of the flash scenarios, starts the program and takes apart what it left
 * behind. State passes through the files of a Scenario: the board JSON names flash.bin as the
 * flash, tests fill it with padded content beforehand, and after a run it is read back and cut
 * into sectors. The credential helpers repeat the key derivation and decryption with mbed TLS, so
 * a test can compare plain bytes.
 */
#include "scenario/flash_harness.h"

#include <cstring>

#include "crypto/mbed_tls.h"

namespace flashtest {

std::string Board(const std::string& model, const std::string& jedec, const std::string& flashKeys,
                  const std::string& deviceKeys) {
  // Extra keys are pasted in as raw JSON members, such as "busy_stuck": true, without braces or a
  // leading comma. The comma is added only when there is text, which keeps the JSON valid for
  // empty arguments.
  std::string flash = R"("flash": {"jedec": ")" + jedec + R"(", "file": "flash.bin")" +
                      (flashKeys.empty() ? "" : ", " + flashKeys) + "}";
  return R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}], "stats": "stats.json",
  "devices": [{"bus": 1, "dev": 0, "model": ")" +
         model + "\", " + flash + (deviceKeys.empty() ? "" : ", " + deviceKeys) + "}]}";
}

std::string Model(char revision) { return std::string("VXG7rev") + revision; }

std::vector<uint8_t> PartContent(const std::vector<uint8_t>& bytes, size_t partBytes) {
  std::vector<uint8_t> content(partBytes, 0xFF);
  // Bytes beyond the size of the part are dropped, so the result has exactly partBytes bytes.
  std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), partBytes), content.begin());
  return content;
}

std::vector<uint8_t> SectorOf(const std::vector<uint8_t>& content, size_t i) {
  // A sector counts only when it is there in full: with 65536 bytes, sector 15 ends exactly at the
  // limit and is returned, while sector 16 gives an empty vector.
  if ((i + 1) * kSector > content.size()) return {};
  return std::vector<uint8_t>(content.begin() + i * kSector, content.begin() + (i + 1) * kSector);
}

std::vector<uint8_t> Flash(const testsupport::Scenario& s) { return s.ReadBytes("flash.bin"); }

flashimage::Recipe ImageRecipe(char revision, unsigned sectors, unsigned remainder, uint32_t seed) {
  flashimage::Recipe recipe;
  recipe.revision = revision;
  recipe.sectors = sectors;
  recipe.remainder = remainder;
  recipe.seed = seed;
  return recipe;
}

std::string ImageName(char revision) {
  return revision == 'E' ? "G7SPIB.bin" : revision == 'F' ? "G7SPIC.bin" : "G7SPI.bin";
}

uint16_t InetChecksum(const uint8_t* p, int len) { return flashimage::InetChecksum(p, len); }

std::vector<uint8_t> DecryptCredentials(const std::vector<uint8_t>& settings, const uint8_t* key, const char* iv) {
  uint8_t ivCopy[16];
  // CBC decryption updates the IV in place, so it needs a writable copy. The text must supply at
  // least 16 characters.
  memcpy(ivCopy, iv, 16);
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  mbedtls_aes_setkey_dec(&aes, key, 128);
  std::vector<uint8_t> plain(64);
  mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_DECRYPT, 64, ivCopy, settings.data(), plain.data());
  mbedtls_aes_free(&aes);
  return plain;
}

std::vector<uint8_t> KeyFromText(const char* text) {
  uint8_t digest[20];
  mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(text), strlen(text), digest);
  // Dropping the first four of the 20 digest bytes leaves 16, the size of an AES-128 key.
  return std::vector<uint8_t>(digest + 4, digest + 20);
}

testsupport::RunResult RunFlash(testsupport::Scenario& s, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"/flash"};
  all.insert(all.end(), args.begin(), args.end());
  return s.Run("ethburn", all);
}

}  // namespace flashtest
