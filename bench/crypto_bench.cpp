// Times the key generator and SHA-1 against the crypto library's own, in the
// same run: KeyGen(512) (two 512-bit primes, a 1024-bit modulus) against
// mbedtls_rsa_gen_key (1024 bits, e = 65537), and SHA-1 over 1 MiB and over
// 64 bytes (and the portable block function alone, for processors without
// SHA instructions). Prints medians and the ratios (library time / ours: above 1
// means ours is faster).
//
//   crypto_bench [key-runs] [sha-runs]
#include <fcntl.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "crypto/mbed_tls.h"
#include "crypto/rsa_key_pair.h"
#include "crypto/seed_file.h"
#include "crypto/sha1.h"
#include "crypto/sha1_blocks.h"

namespace {

// Only the difference of two calls means anything, since a steady clock counts from an unspecified
// point; setting the system time does not disturb it.
double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Sorts its own copy, so the caller's samples keep their order. An even count averages the middle
// two: 1, 2, 4, 9 gives 3. At least one sample is required, which the run-count check in main
// ensures.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The key generator shows a spinner on standard output; the timed runs send
// it to /dev/null.
class QuietStdout {
 public:
  // Flushing first sends text already buffered to the real output. The duplicate in saved_ keeps
  // that output reachable once descriptor 1 points at /dev/null.
  QuietStdout() {
    fflush(stdout);
    saved_ = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  // The flush has to come before the restore, or spinner text still in the buffer would appear on
  // the real output.
  ~QuietStdout() {
    fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

// Times arrive in seconds and scale affects only the printed figures. With scale 1e3, 0.010 and
// 0.020 print as 10.000 and 20.000 ms, ratio 2.00.
void Report(const char* what, const char* unit, double scale, double ours, double theirs) {
  printf("%-34s ours %10.3f %s   mbed TLS %10.3f %s   ratio %.2f\n", what, ours * scale, unit, theirs * scale, unit,
         theirs / ours);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi turns text that is not a number into 0, so the check below rejects it along with negative
  // counts.
  int keyRuns = argc > 1 ? atoi(argv[1]) : 41;
  int shaRuns = argc > 2 ? atoi(argv[2]) : 31;
  if (keyRuns < 1 || shaRuns < 1) {
    fprintf(stderr, "usage: crypto_bench [key-runs] [sha-runs]\n");
    return 2;
  }

  // The seed file's write on the disk.
  std::string diskDir = (std::filesystem::temp_directory_path() / "ethburn-bench-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so diskDir names the real folder from here
  // on, as the removal at the end needs.
  if (!mkdtemp(diskDir.data()) || chdir(diskDir.c_str()) != 0) {
    perror("crypto_bench: temporary folder");
    return 1;
  }
  std::vector<double> seedWrites;
  UCHAR seed[SEED_LEN] = {};
  for (int i = 0; i < 21; ++i) {
    double t0 = Seconds();
    put_seed(seed);
    seedWrites.push_back(Seconds() - t0);
  }

  // The key generator keeps its seed file in the working directory.
  std::string dir =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm/ethburn-bench-XXXXXX" : diskDir + "/keys-XXXXXX";
  // Moving here before KeyGen runs keeps disk latency out of the key timings where /dev/shm
  // exists; otherwise the folder lies inside diskDir.
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) {
    perror("crypto_bench: key folder");
    return 1;
  }

  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  mbedtls_entropy_init(&entropy);
  mbedtls_ctr_drbg_init(&drbg);
  // The generator must be seeded before mbedtls_rsa_gen_key draws random bytes from it.
  if (mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0) != 0) {
    fprintf(stderr, "crypto_bench: no entropy\n");
    return 1;
  }

  std::vector<double> ours, theirs;
  int failures = 0;
  {
    // The enclosing block ends this object's life before the results are printed, which brings
    // standard output back in time for them.
    QuietStdout quiet;
    for (int i = 0; i < keyRuns; ++i) {
      FBRSAPublicKey pub;
      FBRSAPrivateKey pri;
      double t0 = Seconds();
      failures += KeyGen(&pub, &pri, 512) != 0;
      // One reading ends our interval and starts the library's. Alternating the two in each pass
      // spreads slow changes in machine load over both.
      double t1 = Seconds();
      mbedtls_rsa_context rsa;
      mbedtls_rsa_init(&rsa, MBEDTLS_RSA_PKCS_V15, 0);
      failures += mbedtls_rsa_gen_key(&rsa, mbedtls_ctr_drbg_random, &drbg, 1024, 65537) != 0;
      double t2 = Seconds();
      mbedtls_rsa_free(&rsa);
      ours.push_back(t1 - t0);
      theirs.push_back(t2 - t1);
    }
  }
  printf("RSA key pair, 1024-bit modulus, median of %d runs (seed file in %s)\n", keyRuns,
         dir.rfind("/dev/shm", 0) == 0 ? "memory" : "the temporary folder");
  Report("KeyGen(512) / mbedtls_rsa_gen_key", "ms", 1e3, Median(ours), Median(theirs));
  printf("%-34s %10.3f ms each (median of 21; KeyGen makes two)\n", "seed file write on disk",
         Median(seedWrites) * 1e3);

  std::vector<unsigned char> data(1 << 20);
  // The cast keeps the low byte: i = 2 gives 269, stored as 13.
  for (size_t i = 0; i < data.size(); ++i) data[i] = (unsigned char)(i * 131 + 7);
  unsigned char a[20], b[20];
  const int kSmallRepeats = 20000;
  std::vector<double> bigOurs, bigTheirs, smallOurs, smallTheirs, portable;
  for (int i = 0; i < shaRuns; ++i) {
    double t0 = Seconds();
    SHA_1(data.data(), data.size(), a);
    double t1 = Seconds();
    mbedtls_sha1_ret(data.data(), data.size(), b);
    double t2 = Seconds();
    // The start moves through offsets 0 to 63, so the timing covers unaligned input as well; the
    // library's loop below uses the same offsets.
    for (int r = 0; r < kSmallRepeats; ++r) SHA_1(data.data() + (r & 63), 64, a);
    double t3 = Seconds();
    for (int r = 0; r < kSmallRepeats; ++r) mbedtls_sha1_ret(data.data() + (r & 63), 64, b);
    double t4 = Seconds();
    // The standard SHA-1 starting values, set afresh for each pass. The block function is given
    // whole blocks only, 1048576 / 64 = 16384 of them, with no padding step.
    ULONG state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    double t5 = Seconds();
    Sha1BlocksPortable(state, data.data(), data.size() / 64);
    portable.push_back(Seconds() - t5);
    bigOurs.push_back(t1 - t0);
    bigTheirs.push_back(t2 - t1);
    // Averaged per message, because a single 64-byte hash is too short to time well: 2 ms for the
    // loop is 0.1 us each.
    smallOurs.push_back((t3 - t2) / kSmallRepeats);
    smallTheirs.push_back((t4 - t3) / kSmallRepeats);
  }
  // Both buffers now hold the digest of the last small message, r = 19999, which starts at offset
  // 19999 & 63 = 31 in either loop.
  if (memcmp(a, b, sizeof a) != 0) ++failures;
  printf("SHA-1, median of %d runs (ours on %s)\n", shaRuns,
         Sha1BlocksShaExtensions() ? "the processor's SHA instructions" : "the portable block function");
  Report("SHA-1 of 1 MiB", "ms", 1e3, Median(bigOurs), Median(bigTheirs));
  Report("SHA-1 of 64 bytes", "us", 1e6, Median(smallOurs), Median(smallTheirs));
  Report("1 MiB, portable block function", "ms", 1e3, Median(portable), Median(bigTheirs));

  mbedtls_ctr_drbg_free(&drbg);
  mbedtls_entropy_free(&entropy);
  // The key folder goes first because it may be nested in diskDir.
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(diskDir);
  // The rows above are printed even after a failure, so the exit code is what tells a script that
  // the figures do not count.
  if (failures) {
    printf("%d failed key generations or digest mismatches\n", failures);
    return 1;
  }
  return 0;
}
