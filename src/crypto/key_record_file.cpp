// The record file of a generated key pair ("xx.tmp"), replaced as a whole.
#include <cstring>

#include "crypto/key_record_writer.h"
#include "crypto/mbed_tls.h"
#include "platform/file_replace.h"

ULONG OutCertBinFile(const FBRSAPrivateKey* pPrikey, const UCHAR* pCert, const char* filename) {
  UCHAR record[KEY_RECORD_MAX_LEN];
  size_t length = 0;
  ULONG status = 0;
  if (!KeyRecordBuild(pPrikey, pCert, record, sizeof record, &length)) {
    status = KEY_RECORD_STATUS_FAILED;
  } else if (!ReplaceFileContent(filename, record, length)) {
    status = KEY_RECORD_STATUS_FILE;
  }
  mbedtls_platform_zeroize(record, sizeof record);
  return status;
}
