// The key-and-certificate record of a generated key pair: the certificate,
// then the eight private-key components as encrypted hexadecimal texts (the
// record format of crypto/key_record.h), under the key of the default pass
// phrase.
#pragma once

#include <cstddef>

#include "core/status.h"
#include "core/types.h"
#include "crypto/rsa_key_pair.h"

// Builds the record in buffer; false when it would not fit in capacity bytes
// or the certificate is longer than the template's.
bool GeneratedKeyRecordBuild(const FBRSAPrivateKey* pPrikey, const UCHAR* pCert, UCHAR* buffer, size_t capacity,
                             size_t* length);
// Writes the record to filename, replacing the file as a whole (readable by
// its owner only): 0, or
// 0x95000003 when the file cannot be written, or 1 when the record would
// not fit in a flash sector (a certificate longer than the template's).
ULONG OutCertBinFile(const FBRSAPrivateKey* pPrikey, const UCHAR* pCert, const char* filename);
