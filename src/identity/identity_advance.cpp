// One advance and its guards for every source of identities.
#include "identity/identity_advance.h"

#include "core/hex_text.h"
#include "platform/platform.h"

void AdvanceNodeId(UCHAR* id) {
  for (int k = 5; k >= 4; --k) {
    if (id[k] != 0xFF) {
      ++id[k];
      return;
    }
    id[k] = 0;
  }
  id[3] = static_cast<UCHAR>(id[3] + 1);
}

void AdvanceSerial(UCHAR* sn, SerialCounter counter) {
  if (counter == SERIAL_COUNTER_DECIMAL) {
    for (int k = 7; k >= 0 && sn[k] >= '0' && sn[k] <= '9'; --k) {
      if (sn[k] != '9') {
        ++sn[k];
        return;
      }
      sn[k] = '0';
    }
    return;
  }
  for (int k = 7; k >= 4; --k) {
    if (sn[k] != 0xFF) {
      ++sn[k];
      return;
    }
    sn[k] = 0;
  }
}

unsigned SerialDecimalDigits(const UCHAR* sn) {
  unsigned n = 0;
  while (n < 8 && sn[7 - n] >= '0' && sn[7 - n] <= '9') ++n;
  return n;
}

bool SerialRangeUsedUp(const UCHAR* sn, SerialCounter counter) {
  if (counter != SERIAL_COUNTER_DECIMAL) return false;
  unsigned digits = SerialDecimalDigits(sn);
  for (unsigned k = 0; k < digits; ++k) {
    if (sn[7 - k] != '9') return false;
  }
  return true;
}

unsigned long SerialsLeftAfter(const UCHAR* sn, SerialCounter counter) {
  if (counter != SERIAL_COUNTER_DECIMAL) return ~0ul;
  unsigned digits = SerialDecimalDigits(sn);
  unsigned long value = 0;
  unsigned long last = 0;
  for (unsigned k = 8 - digits; k < 8; ++k) {
    value = value * 10 + (sn[k] - '0');
    last = last * 10 + 9;
  }
  return last - value;
}

// The device part at its last value marks a used-up block: the advance never
// wraps into addresses already handed out, nor carries into the next block.
bool NodeIdRangeUsedUp(const UCHAR* id) { return id[3] == 0xFF && id[4] == 0xFF && id[5] == 0xFF; }

unsigned long NodeIdsLeftInBlock(const UCHAR* id) {
  unsigned long device = (static_cast<unsigned long>(id[3]) << 16) | (id[4] << 8) | id[5];
  return 0xFFFFFFul - device;
}

unsigned long long NodeIdValue(const UCHAR* id) {
  unsigned long long value = 0;
  for (int k = 0; k < 6; ++k) value = (value << 8) | id[k];
  return value;
}

void ReportEndIdPassed(void) {
  PlatPrintf("\nFail: Current NODEID wrap the \n");
  PlatPrintf("ENDID's boundary\nPlease check the ENDID\n");
}

void ReportNodeIdBlockUsedUp(const char* name, const UCHAR* id) {
  PlatPrintf("\n Error: the NODEID range is used up: %s names %s, the end of its block;", name,
             HexPairs(id, 6, ' ').c_str());
  PlatPrintf(" no identity is left to hand out.\n");
}

void ReportSerialRangeUsedUp(const char* name, const UCHAR* sn) {
  PlatPrintf("\n Error: the SN range is used up: %s names %s, the last its digits can count;", name,
             SerialText(sn).c_str());
  PlatPrintf(" no identity is left to hand out.\n");
}

std::string SerialText(const UCHAR* sn) {
  std::string text;
  for (int k = 0; k < 8; ++k) {
    if (sn[k] < 0x20 || sn[k] > 0x7E) return "";
    text += static_cast<char>(sn[k]);
  }
  return text;
}
