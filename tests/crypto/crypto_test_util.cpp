/*
 * Converts numbers between FixBI, the library's mpi and hex text, draws random operands and runs
 * shell commands, so that tests can compare our results with an independent implementation.
 * Numbers cross over as big-endian byte strings of FIXBI_DIGITS * 4 bytes. FromMpiWrapped first
 * reduces its value into that range and then uses FromMpi; HaveTool is a RunCommand whose output
 * is discarded. The helpers keep no state: the generator belongs to the caller.
 */
#include "crypto_test_util.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>

namespace cryptotest {

std::string Hex(const unsigned char* bytes, size_t len) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < len; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

void ToMpi(const FixBI& a, mbedtls_mpi* out) {
  unsigned char bytes[FIXBI_DIGITS * 4];
  FixBI_toBigEndian(&a, bytes, sizeof bytes);
  // Without the leading zero bytes: the library's prime test assumes that
  // a number's top limb is in use.
  size_t skip = 0;
  while (skip < sizeof bytes && bytes[skip] == 0) ++skip;
  mbedtls_mpi_read_binary(out, bytes + skip, sizeof bytes - skip);
}

FixBI FromMpi(const mbedtls_mpi* a) {
  unsigned char bytes[FIXBI_DIGITS * 4];
  FixBI out;
  FixBI_initzero(&out);
  if (mbedtls_mpi_write_binary(a, bytes, sizeof bytes) != 0) {
    memset(out.dig, 0xEE, sizeof out.dig);  // too large: a value no test expects
    return out;
  }
  FixBI_fromBigEndian(&out, bytes, sizeof bytes);
  return out;
}

FixBI FromHex(const char* text) {
  FixBI out;
  FixBI_init(text, &out);
  return out;
}

FixBI FromMpiWrapped(mbedtls_mpi* a) {
  mbedtls_mpi ring, r;
  mbedtls_mpi_init(&ring);
  mbedtls_mpi_init(&r);
  mbedtls_mpi_lset(&ring, 1);
  mbedtls_mpi_shift_l(&ring, FIXBI_DIGITS * 32);
  mbedtls_mpi_mod_mpi(&r, a, &ring);  // 0 <= r < 2^1088 also for negative a
  FixBI out = FromMpi(&r);
  mbedtls_mpi_free(&ring);
  mbedtls_mpi_free(&r);
  return out;
}

FixBI RandomNumber(std::mt19937_64& rng, int digits) {
  FixBI out;
  FixBI_initzero(&out);
  for (int i = 0; i < digits; ++i) {
    // A quarter of the digits are zero, a quarter all ones and the rest random.
    switch (rng() % 4) {
      case 0:
        out.dig[i] = 0;
        break;
      case 1:
        out.dig[i] = 0xFFFFFFFF;
        break;
      default:
        out.dig[i] = (ULONG)rng();
        break;
    }
  }
  // A zero top digit would shorten the number. The replacement lies in 1 to 0xFFFFFFFE, so the
  // count of significant digits is exact.
  if (digits > 0 && out.dig[digits - 1] == 0) out.dig[digits - 1] = 1 + (ULONG)(rng() % 0xFFFFFFFE);
  return out;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int rc = pclose(pipe);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool HaveTool(const char* name) {
  int status;
  // The shell's command -v looks the tool up without running it.
  RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

}  // namespace cryptotest
