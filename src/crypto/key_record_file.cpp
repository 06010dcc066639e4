// The record file of a generated key pair ("xx.tmp"), replaced as a whole
// and readable by its owner only: it holds the private key.
#include "crypto/generated_key_record.h"
#include "crypto/key_record.h"
#include "crypto/mbed_tls.h"
#include "platform/file_replace.h"

ULONG OutCertBinFile(const FBRSAPrivateKey* pPrikey, const UCHAR* pCert, const char* filename) {
  UCHAR record[KEY_RECORD_SECTOR_BYTES];
  size_t length = 0;
  ULONG status = 0;
  if (!GeneratedKeyRecordBuild(pPrikey, pCert, record, sizeof record, &length)) {
    status = STATUS_WORD_FAILURE;
  } else if (!ReplacePrivateFileContent(filename, record, length)) {
    status = STATUS_WORD_CERT_FILE;
  }
  mbedtls_platform_zeroize(record, sizeof record);
  return status;
}
