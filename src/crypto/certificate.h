// The device certificate of a key pair, built on the template.
#pragma once

#include "core/status.h"
#include "core/types.h"
#include "crypto/rsa_key_pair.h"

// pCert receives the 837-byte certificate and *pLength = 837; 0, or
// 0x95000002 (nothing written) when *pLength is below 837, or 1 when the
// random serial number cannot be drawn (prbg).
ULONG GenerateCertificate(const FBRSAPrivateKey* pPrikey, UCHAR* pCert, ULONG* pLength);
