// The synthetic firmware image.
#include "tools/flash_image.h"

#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "crypto/mbed_tls.h"

namespace flashimage {
namespace {

constexpr size_t kSector = 4096;

// Stores the low byte first; the caller ensures that four bytes exist from at onwards.
void Le32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// A small deterministic generator for filler bytes and the key.
struct Xorshift {
  // The state must be nonzero, because each step maps zero to zero.
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// Has the callback form that mbedtls expects, where 0 means success. Equal seeds give equal bytes,
// so the generated key is repeatable.
int XorshiftRng(void* state, unsigned char* out, size_t n) {
  auto* g = static_cast<Xorshift*>(state);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(g->Next() >> 11);
  return 0;
}

// Fills the second sector, bytes 4096 to 8191. The offsets below are relative to its start, and
// bytes not set stay zero.
void SettingsSector(std::vector<uint8_t>& img, const Recipe& recipe) {
  size_t s = kSector;
  std::fill(img.begin() + s, img.begin() + s + kSector, 0x00);
  memcpy(&img[s + 0], kDefaultUser, strlen(kDefaultUser));
  memcpy(&img[s + 16], "password", 8);
  img[s + 32] = 0x7F;
  // Must follow the writes to the first 34 bytes, which it covers. With the result stored low byte
  // first, InetChecksum over all 36 bytes gives 0.
  uint16_t sum = InetChecksum(&img[s], 34);
  img[s + 34] = static_cast<uint8_t>(sum);
  img[s + 35] = static_cast<uint8_t>(sum >> 8);
  const uint8_t ip[] = {192, 168, 0, 100, 255, 255, 255, 0, 192, 168, 0, 1, 192, 168, 0, 1, 0, 0, 0, 0};
  memcpy(&img[s + 64], ip, sizeof ip);
  img[s + 84] = 0x01;  // ASF on
  img[s + 88] = 0x00;  // DHCP off
  const uint8_t lease[] = {0x0A, 0x0B, 0x0C, 0x0D};  // cleared when DHCP is switched on
  memcpy(&img[s + 96], lease, sizeof lease);
  memcpy(&img[s + 112], kDefaultNodeId, 6);
  // No eFuse configuration version yet: 0 (the eFuse flow programs over it
  // and stores its own; an erased FF FF would make it skip the eFuse).
  img[s + 118] = 0x00;
  img[s + 119] = 0x00;
  for (int i = 0; i < 4; ++i) Le32(img, s + 120 + 4 * i, recipe.version[i]);
  Le32(img, s + 136, recipe.buildDate);
  memcpy(&img[s + 224], kDefaultHost, strlen(kDefaultHost));
  img[s + 696] = 0x01;  // dual IP mode
  img[s + 724] = 0x00;  // AMI
  img[s + 725] = 0x01;  // UEFI
  img[s + 726] = 0x03;  // GENERIC
  img[s + 727] = 0x00;
}

void Append(std::vector<uint8_t>& out, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

// Writes the length line that precedes each record: 260 becomes the digits 260 and a newline.
void AppendDecimal(std::vector<uint8_t>& out, size_t n) {
  char text[24];
  int len = snprintf(text, sizeof text, "%zu\n", n);
  Append(out, text, static_cast<size_t>(len));
}

// Sector 15: the certificate and the eight key components, each as
// hexadecimal text padded to whole blocks and encrypted with the record key.
void KeyRecordSector(std::vector<uint8_t>& img, const Recipe& recipe) {
  const ETHBURN_SETTINGS* settings = EthburnSettings();
  uint8_t digest[20];
  mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(settings->PassPhrase), strlen(settings->PassPhrase),
                   digest);
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  // The AES key is the last 16 of the 20 digest bytes.
  mbedtls_aes_setkey_enc(&aes, digest + 4, 128);

  // The key generation draws from this generator before the certificate filler does, so swapping
  // the two would change both for the same seed.
  Xorshift rng{0x9E3779B9u ^ recipe.seed};
  mbedtls_rsa_context rsa;
  mbedtls_rsa_init(&rsa, MBEDTLS_RSA_PKCS_V15, 0);
  mbedtls_rsa_gen_key(&rsa, XorshiftRng, &rng, 1024, 65537);

  std::vector<uint8_t> rec;
  // A certificate-shaped placeholder: a DER sequence header and filler.
  std::vector<uint8_t> cert = {0x30, 0x82, 0x01, 0x00};
  for (int i = 0; i < 0x100; ++i) cert.push_back(static_cast<uint8_t>(rng.Next()));
  AppendDecimal(rec, cert.size());
  Append(rec, cert.data(), cert.size());

  // The records carry no names, so a reader can tell the components apart only by this order.
  const mbedtls_mpi* parts[] = {&rsa.N, &rsa.E, &rsa.D, &rsa.P, &rsa.Q, &rsa.DP, &rsa.DQ, &rsa.QP};
  for (const mbedtls_mpi* part : parts) {
    char text[300];
    size_t olen = 0;
    mbedtls_mpi_write_string(part, 16, text, sizeof text, &olen);
    size_t n = strlen(text);
    // Adds pad + 1 bytes, each holding pad. A 6-digit exponent gets ten bytes of 9 and fills 16;
    // 256 digits get sixteen bytes of 15 and make 272. When n + 1 is already a multiple of 16, pad
    // is 16 and seventeen bytes are added.
    size_t pad = 16 - ((n + 1) % 16);
    std::vector<uint8_t> plain(text, text + n);
    plain.insert(plain.end(), pad + 1, static_cast<uint8_t>(pad));
    std::vector<uint8_t> cipher(plain.size());
    uint8_t iv[16];
    // CBC encryption overwrites the vector, so each component starts from a fresh copy and can be
    // decrypted on its own.
    memcpy(iv, settings->CredentialIvRevF, 16);
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_ENCRYPT, plain.size(), iv, plain.data(), cipher.data());
    AppendDecimal(rec, cipher.size());
    Append(rec, cipher.data(), cipher.size());
  }
  mbedtls_rsa_free(&rsa);
  mbedtls_aes_free(&aes);

  size_t at = 15 * kSector;
  std::fill(img.begin() + at, img.begin() + at + kSector, 0xFF);
  // The copy is capped at one sector, and space after the records stays 0xFF.
  memcpy(&img[at], rec.data(), rec.size() < kSector ? rec.size() : kSector);
}

}  // namespace

// Adds little-endian 16-bit words, with an odd last byte as a low half, and returns the
// complement. Bytes 01 02 03 sum to 0x0201 + 0x0003 = 0x0204 and give 0xFDFB.
uint16_t InetChecksum(const uint8_t* p, int len) {
  uint32_t sum = 0;
  for (int i = 0; i + 1 < len; i += 2) sum += static_cast<uint32_t>(p[i] | (p[i + 1] << 8));
  if (len & 1) sum += p[len - 1];
  sum = (sum >> 16) + (sum & 0xFFFF);
  // The first fold can itself carry out of 16 bits; this adds that carry back.
  sum += sum >> 16;
  return static_cast<uint16_t>(~sum);
}

std::vector<uint8_t> Signature(char revision) {
  if (revision == 'A') return {0x01, 0x81, 0x08, 0x3C, 0x09, 0xF8, 0x00, 0x01};
  return {0x00, 'L', 'D', 'V'};
}

// Filler goes in first, then the signature, settings and key records overwrite their places.
// Sectors 1 to 15 start as 0xFF, and a trailing partial sector is allowed.
std::vector<uint8_t> Build(const Recipe& recipe) {
  std::vector<uint8_t> img(recipe.sectors * kSector + recipe.remainder, 0xFF);
  Xorshift filler{recipe.seed * 2654435761u + 1};
  for (size_t i = 0; i < img.size(); ++i) {
    size_t sector = i / kSector;
    // The generator advances only for bytes it fills, so changing this condition shifts the filler
    // that follows.
    if (sector == 0 || sector >= 16) img[i] = static_cast<uint8_t>(filler.Next() >> 7);
  }
  // Eight bytes is the longer of the two signatures; a smaller image gets neither.
  if (img.size() >= 8) {
    std::vector<uint8_t> sig = Signature(recipe.revision);
    memcpy(img.data(), sig.data(), sig.size());
  }
  // Only whole sectors count here, so the remainder cannot make room for settings or keys.
  if (recipe.sectors >= 2) SettingsSector(img, recipe);
  if (recipe.sectors >= 16) KeyRecordSector(img, recipe);
  return img;
}

bool WriteFile(const std::string& path, const Recipe& recipe) {
  std::vector<uint8_t> img = Build(recipe);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(img.data(), 1, img.size(), f) == img.size();
  // fclose stands first so that the file is closed even after a short write. Its result matters
  // because buffered data may fail to reach the disk only then.
  return fclose(f) == 0 && ok;
}

}  // namespace flashimage
