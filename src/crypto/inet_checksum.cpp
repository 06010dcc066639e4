// The Internet checksum over little-endian words.
#include "crypto/inet_checksum.h"

ULONG chksum(const void* data, int len) {
  const UCHAR* bytes = static_cast<const UCHAR*>(data);
  ULONG sum = 0;
  int k = 0;
  for (; k + 1 < len; k += 2) sum += static_cast<ULONG>(bytes[k] | (bytes[k + 1] << 8));
  if (k < len) sum += bytes[k];
  return sum;
}

USHORT inet_chksum(const void* data, int len) {
  ULONG sum = chksum(data, len);
  // One fold can carry again: 0x1FFFF gives 1 + 0xFFFF = 0x10000, and the second fold brings that
  // carry down to 1.
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return static_cast<USHORT>(~sum & 0xFFFF);
}
