// Reading and writing the key-and-certificate record.
#include "crypto/key_record.h"

#include <cstring>

#include "core/settings.h"
#include "crypto/credential_block.h"
#include "crypto/sha1.h"

namespace {

const int kAesBlock = 16;
// Lengths in a record are short decimal numbers; five digits cover a sector.
const int kMaxLengthDigits = 5;

// Maps a record position to its RSA field for both reading and writing, so a change of order would
// load existing records into the wrong fields.
mbedtls_mpi* Component(mbedtls_rsa_context* ctx, int k) {
  mbedtls_mpi* const parts[KEY_RECORD_COMPONENTS] = {&ctx->N, &ctx->E, &ctx->D,  &ctx->P,
                                                     &ctx->Q, &ctx->DP, &ctx->DQ, &ctx->QP};
  return parts[k];
}

// Text shorter than 16 characters is padded with zeros, and longer text is cut.
void RecordIv(UCHAR iv[kAesBlock]) {
  memset(iv, 0, kAesBlock);
  const char* text = EthburnSettings()->CredentialIvRevF;
  memcpy(iv, text, strnlen(text, kAesBlock));
}

// The padded, encrypted form of a component's text in work; its length, or
// -1 when it does not fit the work buffer.
int EncryptComponent(mbedtls_aes_context* encrypt, const char* text, UCHAR work[KEY_RECORD_WORK_BYTES]) {
  size_t n = strnlen(text, KEY_RECORD_WORK_BYTES);
  // A 258-digit text gets pad 13, so 258 + 13 + 1 = 272 bytes, or 17 blocks.
  int pad = checkPadLen(kAesBlock, static_cast<int>(n));
  int total = static_cast<int>(n) + pad + 1;
  // Must come before the copy: the longest text that passes has 286 characters (pad 1, total 288),
  // while 287 would need a further block and reach 304.
  if (total > KEY_RECORD_COMPONENT_MAX) return -1;
  memcpy(work, text, n);
  memset(work + n, pad, static_cast<size_t>(pad) + 1);
  // The CBC call changes the IV it is given, so each component starts from a fresh one and can be
  // decrypted independently of the others.
  UCHAR iv[kAesBlock];
  RecordIv(iv);
  mbedtls_aes_crypt_cbc(encrypt, MBEDTLS_AES_ENCRYPT, static_cast<size_t>(total), iv, work, work);
  return total;
}

// A decimal length followed by "\n" at record[*pos]; false when the digits or
// the line end are missing or the record ends first.
bool ReadLength(const UCHAR* record, ULONG recordLen, ULONG* pos, ULONG* value) {
  // Works on local copies, so *pos and *value change only on success. The digit limit keeps the
  // value at 99999 or less, which rules out overflow.
  ULONG v = 0;
  int digits = 0;
  ULONG p = *pos;
  while (p < recordLen && record[p] >= '0' && record[p] <= '9') {
    if (++digits > kMaxLengthDigits) return false;
    v = v * 10 + (record[p] - '0');
    ++p;
  }
  if (digits == 0 || p >= recordLen || record[p] != '\n') return false;
  *pos = p + 1;
  *value = v;
  return true;
}

// Decrypts one component of length len and loads it; false on any fault.
bool LoadComponent(mbedtls_aes_context* decrypt, const UCHAR* cipherText, ULONG len, mbedtls_mpi* target) {
  // Also bounds the copy into work and guarantees that work[len - 1] exists. A zero length passes
  // ReadLength and is refused here.
  if (len == 0 || len > KEY_RECORD_COMPONENT_MAX || len % kAesBlock != 0) return false;
  // One byte more than a component can fill, so the text always ends.
  UCHAR work[KEY_RECORD_WORK_BYTES + 1] = {};
  memcpy(work, cipherText, len);
  UCHAR iv[kAesBlock];
  RecordIv(iv);
  bool ok = mbedtls_aes_crypt_cbc(decrypt, MBEDTLS_AES_DECRYPT, len, iv, work, work) == 0;
  UCHAR pad = work[len - 1];
  // With pad + 1 no greater than len, the start index len - 1 - pad cannot wrap below zero; if
  // this test fails, the loop does not run.
  if (ok && (pad > kAesBlock || pad + 1u > len)) ok = false;
  for (ULONG k = len - 1 - pad; ok && k < len - 1; ++k) {
    if (work[k] != pad) ok = false;
  }
  if (ok) {
    // Clearing the pad bytes ends the text for the parser. With len 272 and pad 13, bytes 258 to
    // 270 become zero; byte 271 keeps its 13 but lies beyond the terminator.
    memset(work + len - 1 - pad, 0, pad);
    ok = mbedtls_mpi_read_string(target, 16, reinterpret_cast<const char*>(work)) == 0;
  }
  mbedtls_platform_zeroize(work, sizeof work);
  return ok;
}

// The length the certificate's outer DER header gives (bytes 2..3, big
// endian, plus the 4 header bytes), as the writer puts it on the length line.
ULONG DerLength(const UCHAR* cert) { return ((static_cast<ULONG>(cert[2]) << 8) | cert[3]) + 4; }

bool CertificateLengthAgrees(const UCHAR* cert, ULONG length) { return length >= 4 && DerLength(cert) == length; }

}  // namespace

// For a non-zero ivLen the result runs from 1 to ivLen: 15 characters in blocks of 16 give 16, not
// 0, and so fill two blocks.
int checkPadLen(int ivLen, int outMsgLen) {
  if (ivLen == 0) return 0;
  return ivLen - ((outMsgLen + 1) % ivLen);
}

int DigitLength(ULONG value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// Encrypts into work first, so the size is known before pBuffer is touched. A 272-byte ciphertext
// takes the head "272\n" and advances *length by 276.
ULONG generateCipher(mbedtls_aes_context* encrypt, const char* inData, UCHAR* pBuffer, long* length, long capacity) {
  UCHAR work[KEY_RECORD_WORK_BYTES];
  int total = EncryptComponent(encrypt, inData, work);
  if (total < 0) return STATUS_WORD_BUFFER_TOO_SMALL;
  char head[16];
  int headLen = snprintf(head, sizeof head, "%d\n", total);
  if (*length < 0 || capacity - *length < headLen + total) return STATUS_WORD_BUFFER_TOO_SMALL;
  memcpy(pBuffer + *length, head, static_cast<size_t>(headLen));
  memcpy(pBuffer + *length + headLen, work, static_cast<size_t>(total));
  *length += headLen + total;
  return STATUS_WORD_SUCCESS;
}

// There is no capacity to check here, and a failed write can leave part of the component in the
// file.
ULONG generageCipher(mbedtls_aes_context* encrypt, const char* inData, FILE* fw) {
  UCHAR work[KEY_RECORD_WORK_BYTES];
  int total = EncryptComponent(encrypt, inData, work);
  if (total < 0) return STATUS_WORD_BUFFER_TOO_SMALL;
  if (fprintf(fw, "%d\n", total) < 0) return 1;
  if (fwrite(work, 1, static_cast<size_t>(total), fw) != static_cast<size_t>(total)) return 1;
  return STATUS_WORD_SUCCESS;
}

void KeyRecordRsaInit(mbedtls_rsa_context* ctx) { mbedtls_rsa_init(ctx, MBEDTLS_RSA_PKCS_V15, 0); }

ULONG KeyRecordRead(const UCHAR* record, ULONG recordLen, const UCHAR key[16], UCHAR* cert, ULONG certCapacity,
                    ULONG* certLen, mbedtls_rsa_context* ctx) {
  ULONG pos = 0;
  ULONG length = 0;
  if (!ReadLength(record, recordLen, &pos, &length)) return STATUS_WORD_BAD_PADDING;
  if (length > certCapacity || length > recordLen - pos) return STATUS_WORD_BAD_PADDING;
  memcpy(cert, record + pos, length);
  if (certLen) *certLen = length;
  const ULONG certLength = length;
  pos += length;

  mbedtls_aes_context decrypt;
  mbedtls_aes_init(&decrypt);
  mbedtls_aes_setkey_dec(&decrypt, key, 128);
  ULONG status = STATUS_WORD_SUCCESS;
  for (int k = 0; k < KEY_RECORD_COMPONENTS && status == STATUS_WORD_SUCCESS; ++k) {
    if (!ReadLength(record, recordLen, &pos, &length) || length > recordLen - pos ||
        !LoadComponent(&decrypt, record + pos, length, Component(ctx, k))) {
      status = STATUS_WORD_BAD_PADDING;
    }
    pos += length;
  }
  mbedtls_aes_free(&decrypt);
  // The writer takes the certificate's length from its DER header: a record
  // whose length line says otherwise would come out of a rewrite cut short
  // or padded, so it is refused as a whole.
  if (status == STATUS_WORD_SUCCESS && !CertificateLengthAgrees(cert, certLength)) status = STATUS_WORD_BAD_PADDING;
  if (status == STATUS_WORD_SUCCESS) ctx->len = mbedtls_mpi_size(&ctx->N);
  return status;
}

ULONG KeyRecordPutCertificate(const UCHAR* cert, ULONG certCapacity, UCHAR* out, ULONG capacity, long* length) {
  ULONG certLength = DerLength(cert);
  char head[16];
  int headLen = snprintf(head, sizeof head, "%lu\n", static_cast<unsigned long>(certLength));
  if (certLength > certCapacity || headLen + certLength > capacity) return STATUS_WORD_BUFFER_TOO_SMALL;
  memcpy(out, head, static_cast<size_t>(headLen));
  memcpy(out + headLen, cert, certLength);
  *length = static_cast<long>(headLen + certLength);
  return STATUS_WORD_SUCCESS;
}

// If a component fails, *outLen still reports the bytes written up to then; if the certificate
// does not fit, *outLen is left unchanged.
ULONG KeyRecordWrite(mbedtls_rsa_context* ctx, const UCHAR* cert, ULONG certCapacity, const UCHAR key[16], UCHAR* out,
                     ULONG capacity, ULONG* outLen) {
  long length = 0;
  if (KeyRecordPutCertificate(cert, certCapacity, out, capacity, &length) != STATUS_WORD_SUCCESS)
    return STATUS_WORD_BUFFER_TOO_SMALL;

  mbedtls_aes_context encrypt;
  mbedtls_aes_init(&encrypt);
  mbedtls_aes_setkey_enc(&encrypt, key, 128);
  ULONG status = STATUS_WORD_SUCCESS;
  for (int k = 0; k < KEY_RECORD_COMPONENTS && status == STATUS_WORD_SUCCESS; ++k) {
    char text[KEY_RECORD_WORK_BYTES];
    size_t written = 0;
    // Fails if the digits and their terminator do not fit text; the padded size limit is checked
    // separately in generateCipher.
    if (mbedtls_mpi_write_string(Component(ctx, k), 16, text, sizeof text, &written) != 0) {
      status = STATUS_WORD_BUFFER_TOO_SMALL;
    } else {
      status = generateCipher(&encrypt, text, out, &length, static_cast<long>(capacity));
    }
    mbedtls_platform_zeroize(text, sizeof text);
  }
  mbedtls_aes_free(&encrypt);
  *outLen = static_cast<ULONG>(length);
  return status;
}

ULONG VdlDecryptCredential(UCHAR* pBuffer, UCHAR* pCert, mbedtls_rsa_context* pctx) {
  const char* phrase = EthburnSettings()->PassPhrase;
  UCHAR key[CREDENTIAL_KEY_BYTES];
  CredentialKeyFromText(phrase, strlen(phrase), key);
  ULONG status = KeyRecordRead(pBuffer, KEY_RECORD_SECTOR_BYTES, key, pCert, KEY_RECORD_CERT_BYTES, nullptr, pctx);
  mbedtls_platform_zeroize(key, sizeof key);
  return status;
}

ULONG VdlOutCredential(mbedtls_rsa_context* pctx, UCHAR* pCert, UCHAR* pBuf, ULONG* pBufLen, UCHAR* aeskey) {
  // The capacity is passed by value, so the same variable can receive the length.
  return KeyRecordWrite(pctx, pCert, KEY_RECORD_CERT_BYTES, aeskey + 4, pBuf, *pBufLen, pBufLen);
}

// The state is the only input, so equal starting bytes give the same sequence of results, each
// from 0 to 255.
int VdlRand(void* rndparams) {
  UCHAR* state = static_cast<UCHAR*>(rndparams);
  UCHAR digest[KEY_RECORD_DIGEST_BYTES];
  SHA_1(state, KEY_RECORD_DIGEST_BYTES, digest);
  memcpy(state, digest, sizeof digest);
  return digest[10];
}
