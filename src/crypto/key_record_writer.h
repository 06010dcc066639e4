// The key-and-certificate record of a generated key pair: the certificate
// length and bytes, then the eight private-key components as AES-128-CBC
// encrypted hexadecimal texts, under the key of the pass phrase setting.
#pragma once

#include <cstddef>

#include "core/types.h"
#include "crypto/rsa_key_pair.h"

#define KEY_RECORD_MAX_LEN 4096  // one flash sector holds the record
#define KEY_RECORD_STATUS_FAILED 1UL
#define KEY_RECORD_STATUS_FILE 0x95000003UL

// Builds the record in buffer; false when it would not fit in capacity bytes.
bool KeyRecordBuild(const FBRSAPrivateKey* pPrikey, const UCHAR* pCert, UCHAR* buffer, size_t capacity,
                    size_t* length);
// Writes the record to filename, replacing the file as a whole: 0, or
// 0x95000003 when the file cannot be written, or 1 when the record would
// not fit in a flash sector (a certificate longer than the template's).
ULONG OutCertBinFile(const FBRSAPrivateKey* pPrikey, const UCHAR* pCert, const char* filename);
