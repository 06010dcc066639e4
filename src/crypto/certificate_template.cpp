// The certificate template: a self-signed X.509 v3 certificate with
// sha1WithRSAEncryption for the management processor's key, built by the
// compiler from the values below. The serial number, the modulus, the
// subject key identifier and the signature are placeholders (zeros) that
// each new certificate replaces.
#include "crypto/certificate_template.h"

#include <array>
#include <initializer_list>

namespace {

// Issuer and subject (the same name), as BMP strings.
struct NAME_ATTRIBUTE {
  UCHAR oid;  // the last byte of the attribute type 2.5.4.x
  const char* value;
};
constexpr NAME_ATTRIBUTE kName[] = {
    {0x06, "ZZ"},                   // country
    {0x08, "Test State"},           // state or province
    {0x0A, "ETHBURN Project"},      // organization
    {0x0B, "Devices"},              // organizational unit
    {0x03, "ETHBURN Test Device"},  // common name
};
constexpr const char kNotBefore[] = "250101000000Z";  // ten years of validity
constexpr const char kNotAfter[] = "350101000000Z";
constexpr const char kComment[] = "Self-signed device key by ETHBURN";

constexpr int Length(const char* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

struct DER_BUILDER {
  std::array<UCHAR, CERT_TEMPLATE_LEN> bytes{};
  int n = 0;

  constexpr void Byte(int value) { bytes[n++] = (UCHAR)value; }
  constexpr void Bytes(std::initializer_list<int> values) {
    for (int v : values) Byte(v);
  }
  constexpr void Zeros(int count) {
    for (int i = 0; i < count; ++i) Byte(0);
  }
  // Tag and DER length.
  constexpr void Header(int tag, int length) {
    Byte(tag);
    if (length >= 256) {
      Bytes({0x82, length >> 8, length & 0xFF});
    } else if (length >= 128) {
      Bytes({0x81, length});
    } else {
      Byte(length);
    }
  }
  constexpr void Text(const char* text) {
    for (int i = 0; text[i]; ++i) Byte(text[i]);
  }
  constexpr void Sha1WithRsa() {
    Bytes({0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x05, 0x05, 0x00});
  }
  constexpr void Name() {
    int content = 0;
    for (const NAME_ATTRIBUTE& a : kName) content += 11 + 2 * Length(a.value);
    Header(0x30, content);
    for (const NAME_ATTRIBUTE& a : kName) {
      int value = 2 * Length(a.value);
      Header(0x31, 9 + value);
      Header(0x30, 7 + value);
      Bytes({0x06, 0x03, 0x55, 0x04, a.oid});
      Header(0x1E, value);
      for (int i = 0; a.value[i]; ++i) Bytes({0x00, a.value[i]});
    }
  }
};

// Offsets the certificate generator relies on, checked below.
struct TEMPLATE {
  std::array<UCHAR, CERT_TEMPLATE_LEN> bytes;
  int serial, issuer, validity, subject, publicKey, modulus, extensions, keyId, signature, end;
};

constexpr TEMPLATE Build() {
  DER_BUILDER d;
  TEMPLATE t{};
  d.Header(0x30, CERT_TEMPLATE_LEN - 4);
  d.Header(0x30, CERT_TBS_LEN - 4);
  d.Bytes({0xA0, 0x03, 0x02, 0x01, 0x02});  // version 3
  d.Header(0x02, CERT_SERIAL_LEN);
  t.serial = d.n;
  d.Zeros(CERT_SERIAL_LEN);
  d.Sha1WithRsa();
  t.issuer = d.n;
  d.Name();
  t.validity = d.n;
  d.Header(0x30, 2 * (2 + Length(kNotBefore)));
  d.Header(0x17, Length(kNotBefore));
  d.Text(kNotBefore);
  d.Header(0x17, Length(kNotAfter));
  d.Text(kNotAfter);
  t.subject = d.n;
  d.Name();
  // Subject public key info: rsaEncryption, then the RSA public key in a
  // BIT STRING: modulus (a zero byte and 128 bytes) and 65537.
  d.Header(0x30, 159);
  d.Bytes({0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00});
  d.Header(0x03, 1 + CERT_PUBLIC_KEY_LEN);
  d.Byte(0);
  t.publicKey = d.n;
  d.Header(0x30, CERT_PUBLIC_KEY_LEN - 3);
  d.Header(0x02, 1 + CERT_MODULUS_LEN);
  d.Byte(0);
  t.modulus = d.n;
  d.Zeros(CERT_MODULUS_LEN);
  d.Bytes({0x02, 0x03, 0x01, 0x00, 0x01});
  // Extensions: basic constraints (CA), Netscape certificate type (SSL
  // server), Netscape comment, subject key identifier.
  t.extensions = d.n;
  int comment = Length(kComment);
  int basic = 14, type = 19, note = 17 + comment, keyId = 31;
  d.Header(0xA3, 2 + basic + type + note + keyId);
  d.Header(0x30, basic + type + note + keyId);
  d.Bytes({0x30, 0x0C, 0x06, 0x03, 0x55, 0x1D, 0x13, 0x04, 0x05, 0x30, 0x03, 0x01, 0x01, 0xFF});
  d.Bytes({0x30, 0x11, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x86, 0xF8, 0x42, 0x01, 0x01,  //
           0x04, 0x04, 0x03, 0x02, 0x06, 0x40});
  d.Header(0x30, note - 2);
  d.Bytes({0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x86, 0xF8, 0x42, 0x01, 0x0D});
  d.Header(0x04, 2 + comment);
  d.Header(0x16, comment);
  d.Text(kComment);
  d.Bytes({0x30, 0x1D, 0x06, 0x03, 0x55, 0x1D, 0x0E, 0x04, 0x16, 0x04, 0x14});
  t.keyId = d.n;
  d.Zeros(20);
  d.Sha1WithRsa();
  d.Header(0x03, 1 + CERT_SIGNATURE_LEN);
  d.Byte(0);
  t.signature = d.n;
  d.Zeros(CERT_SIGNATURE_LEN);
  t.end = d.n;
  t.bytes = d.bytes;
  return t;
}

constexpr TEMPLATE kTemplate = Build();
static_assert(kTemplate.serial == CERT_SERIAL_OFFSET && kTemplate.issuer == 50 && kTemplate.validity == 214 &&
                  kTemplate.subject == 246 && kTemplate.publicKey == CERT_PUBLIC_KEY_OFFSET &&
                  kTemplate.modulus == CERT_MODULUS_OFFSET && kTemplate.extensions == 572 &&
                  kTemplate.keyId == CERT_KEY_ID_OFFSET && kTemplate.signature == CERT_SIGNATURE_OFFSET &&
                  kTemplate.end == CERT_TEMPLATE_LEN,
              "the template keeps the certificate's layout");

}  // namespace

const UCHAR* const kCertificateTemplate = kTemplate.bytes.data();
