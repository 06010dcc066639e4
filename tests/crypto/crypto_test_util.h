// Helpers of the crypto tests: hex texts, conversions between our fixed-size
// numbers and the library's mpi, and running a command line tool.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "crypto/fix_bigint.h"
#include "crypto/mbed_tls.h"

namespace cryptotest {

std::string Hex(const unsigned char* bytes, size_t len);

// mpi <-> FixBI for non-negative values below 2^1088.
void ToMpi(const FixBI& a, mbedtls_mpi* out);
FixBI FromMpi(const mbedtls_mpi* a);
FixBI FromHex(const char* text);

// An owned mpi.
class Mpi {
 public:
  Mpi() { mbedtls_mpi_init(&v_); }
  explicit Mpi(const FixBI& a) : Mpi() { ToMpi(a, &v_); }
  ~Mpi() { mbedtls_mpi_free(&v_); }
  Mpi(const Mpi&) = delete;
  Mpi& operator=(const Mpi&) = delete;
  mbedtls_mpi* operator&() { return &v_; }
  const mbedtls_mpi* get() const { return &v_; }

 private:
  mbedtls_mpi v_;
};

// Reduces an mpi modulo 2^1088 into 0 .. 2^1088 - 1 (the numbers' ring).
FixBI FromMpiWrapped(mbedtls_mpi* a);

// A random number with the given count of significant digits; digits are
// drawn from all-zero, all-one and random words so that carries and
// borrows run across many digits.
FixBI RandomNumber(std::mt19937_64& rng, int digits);

// Runs a shell command; its standard output, and the exit status in *status.
std::string RunCommand(const std::string& command, int* status);
bool HaveTool(const char* name);

}  // namespace cryptotest
