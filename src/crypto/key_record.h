// The key-and-certificate record of the management firmware (flash sector
// 15): the certificate, then the eight components of its RSA key, each
// component's hexadecimal text padded and AES-128-CBC encrypted on its own.
//
//   "<certificate length>\n" <certificate bytes>
//   8 x ( "<L>\n" <L bytes of ciphertext> )   N, E, D, P, Q, DP, DQ, QP
#pragma once

#include <cstdio>

#include "core/status.h"
#include "core/types.h"
#include "crypto/mbed_tls.h"

#define KEY_RECORD_SECTOR_BYTES 4096
#define KEY_RECORD_CERT_BYTES 1024     // certificate buffer of the readers
#define KEY_RECORD_WORK_BYTES 300      // one component's text and padding
#define KEY_RECORD_COMPONENT_MAX 288   // the longest ciphertext that fits the work buffer
#define KEY_RECORD_COMPONENTS 8
#define KEY_RECORD_DIGEST_BYTES 20

// Pad length of a text of outMsgLen characters in blocks of ivLen: the text
// is followed by p + 1 bytes of value p. 0 when ivLen is 0.
int checkPadLen(int ivLen, int outMsgLen);

// Number of decimal digits of value (1 for 0).
int DigitLength(ULONG value);

// Appends one component at pBuffer + *length: its total length as decimal
// text and "\n", then the padded text encrypted with the record IV. Advances
// *length. STATUS_WORD_BUFFER_TOO_SMALL (nothing written) when the component
// would pass `capacity` bytes of pBuffer or the work buffer.
ULONG generateCipher(mbedtls_aes_context* encrypt, const char* inData, UCHAR* pBuffer, long* length, long capacity);

// The same, written to a file ("%d\n" and the ciphertext). 0, or
// STATUS_WORD_BUFFER_TOO_SMALL for a text too long, or 1 when writing failed.
ULONG generageCipher(mbedtls_aes_context* encrypt, const char* inData, FILE* fw);

// The RSA context as the key record keeps it (PKCS#1 v1.5, no hash).
void KeyRecordRsaInit(mbedtls_rsa_context* ctx);

// Parses a record of recordLen bytes encrypted with key: the certificate goes
// to cert (certCapacity bytes; *certLen gets its length, when certLen is not
// null) and the components into ctx. Every length read from the record is
// checked against the record and the buffers before anything is copied; a
// record that does not fit, a bad padding, a component that is not
// hexadecimal text, or a length line that differs from the length in the
// certificate's DER header gives STATUS_WORD_BAD_PADDING.
ULONG KeyRecordRead(const UCHAR* record, ULONG recordLen, const UCHAR key[16], UCHAR* cert, ULONG certCapacity,
                    ULONG* certLen, mbedtls_rsa_context* ctx);

// Starts a record at out: "<certificate length>\n" and the certificate,
// whose length is the big-endian 16-bit value at cert[2..3] plus 4 and must
// lie within certCapacity. *length gets the bytes written;
// STATUS_WORD_BUFFER_TOO_SMALL (nothing written) when the certificate does
// not fit certCapacity or the record capacity bytes.
ULONG KeyRecordPutCertificate(const UCHAR* cert, ULONG certCapacity, UCHAR* out, ULONG capacity, long* length);

// Writes a record encrypted with key into out (capacity bytes); *outLen gets
// its length. The certificate length is the big-endian 16-bit value at
// cert[2..3] plus 4, and must lie within certCapacity.
// STATUS_WORD_BUFFER_TOO_SMALL when it does not fit.
ULONG KeyRecordWrite(mbedtls_rsa_context* ctx, const UCHAR* cert, ULONG certCapacity, const UCHAR key[16], UCHAR* out,
                     ULONG capacity, ULONG* outLen);

// KeyRecordRead of a whole sector (KEY_RECORD_SECTOR_BYTES) with the key of
// the default pass phrase; pCert holds KEY_RECORD_CERT_BYTES.
ULONG VdlDecryptCredential(UCHAR* pBuffer, UCHAR* pCert, mbedtls_rsa_context* pctx);

// KeyRecordWrite with bytes 4..19 of the 20-byte digest aeskey; pCert holds
// KEY_RECORD_CERT_BYTES. On entry *pBufLen is the capacity of pBuf, on return
// the length written.
ULONG VdlOutCredential(mbedtls_rsa_context* pctx, UCHAR* pCert, UCHAR* pBuf, ULONG* pBufLen, UCHAR* aeskey);

// Replaces the 20 bytes at rndparams by their SHA-1 digest and returns byte
// 10 of it.
int VdlRand(void* rndparams);
