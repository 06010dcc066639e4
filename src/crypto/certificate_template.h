// The 837-byte DER template of the device certificate and the offsets of the
// fields a new certificate replaces.
#pragma once

#include "core/types.h"

#define CERT_TEMPLATE_LEN 837
#define CERT_TBS_OFFSET 4  // the signed part, header included
#define CERT_TBS_LEN 686
#define CERT_SERIAL_OFFSET 15  // 20 bytes
#define CERT_SERIAL_LEN 20
#define CERT_PUBLIC_KEY_OFFSET 432  // the RSA public key SEQUENCE
#define CERT_PUBLIC_KEY_LEN 140
#define CERT_MODULUS_OFFSET 439  // 128 bytes, most significant first
#define CERT_MODULUS_LEN 128
#define CERT_KEY_ID_OFFSET 670     // subject key identifier, 20 bytes
#define CERT_SIGNATURE_OFFSET 709  // 128 bytes, most significant first
#define CERT_SIGNATURE_LEN 128

// CERT_TEMPLATE_LEN bytes.
extern const UCHAR* const kCertificateTemplate;
