/*
 * Looks up each byte's two digits, high half first; no bytes give an empty string.
 */
#include "core/hex_text.h"

std::string HexPairs(const UCHAR* bytes, size_t n, char separator) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t k = 0; k < n; ++k) {
    if (k && separator) text += separator;
    text += kDigits[bytes[k] >> 4];
    text += kDigits[bytes[k] & 0xF];
  }
  return text;
}
