// The one place the program names the crypto library's headers. Everything
// else includes this file, so that a move to another major version of the
// library changes this file only.
#pragma once

#include <mbedtls/aes.h>
#include <mbedtls/bignum.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/rsa.h>
#include <mbedtls/sha1.h>
#include <mbedtls/x509_crt.h>
