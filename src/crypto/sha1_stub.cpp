// Temporary SHA-1 on the crypto library; removed when the program's own
// implementation is in the tree.
#include "crypto/sha1_stub.h"

#include "crypto/mbed_tls.h"

void SHA_1(UCHAR* string, ULONG length, UCHAR* hashValue) { mbedtls_sha1_ret(string, length, hashValue); }
