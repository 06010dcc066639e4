// The keywords of the EEPROM configuration file and where their values go.
#pragma once

#include "core/adapter.h"

// Where a keyword's image offset comes from.
enum KeyOffsetRule {
  KEY_OFFSET_FIXED,      // offset
  KEY_OFFSET_EXT_OTHER,  // offset on extended-layout models, otherOffset on the others
  KEY_OFFSET_OTP_ALT,    // offset, or otherOffset when the image is OTP-style
  KEY_OFFSET_NODEID,     // the model's EepReg fields
  KEY_OFFSET_VID,
  KEY_OFFSET_DID,
  KEY_OFFSET_SVID,
  KEY_OFFSET_SMID,
  KEY_OFFSET_SN,
  KEY_OFFSET_NONE,       // not stored (ENDID)
};

// How the values are laid out from the offset.
enum KeyPlacement {
  KEY_PLACE_SEGMENTS,  // runs of values at offset + delta
  KEY_PLACE_ID,        // two values, most significant first: offset + 1, offset
  KEY_PLACE_REVERSED,  // value i at offset + count - 1 - i
  KEY_PLACE_NODEID,
  KEY_PLACE_SN,
  KEY_PLACE_ENDID,
  KEY_PLACE_CISDATA,
  KEY_PLACE_VERSION,
};

// Which models (or options) honour the keyword; the others skip the line.
enum KeyCondition {
  KEY_ALWAYS,
  KEY_EXT,             // models with the extended keywords only
  KEY_EXT_PLAIN_EPHY,  // extended keywords, EPHY lines without the 0 (C_EPHY)
  KEY_EXT_EPHY_C0D0,   // extended keywords, EPHY lines with the 0 (C0_EPHY)
  KEY_PLAIN_EPHY,      // D_EPHY
  KEY_EPHY_C0D0,       // D0_EPHY
  KEY_CARDBUS,         // only with /cb
};

// What an OTP-style image appends instead of storing the value.
enum KeyOtpRecord {
  KEY_OTP_NONE,
  KEY_OTP_GMAC_IO,   // GMAC I/O access to register otpAddress
  KEY_OTP_EMAC_CFG,  // EMAC configuration access at otpAddress
};

struct KeySegment {
  UCHAR firstValue;
  UCHAR count;
  USHORT delta;
};

struct EepromKeyword {
  const char* keyword;
  KeyOffsetRule offsetRule;
  USHORT offset;
  USHORT otherOffset;
  UCHAR values;
  KeyPlacement placement;
  KeySegment segments[3];  // for KEY_PLACE_SEGMENTS; count 0 ends the list
  KeyCondition condition;
  KeyOtpRecord otp;
  USHORT otpAddress;
};

extern const EepromKeyword kEepromKeywords[EEPROM_KEY_COUNT];

// Whether the model honours the extended keywords (and their offsets).
bool HasExtendedKeywords(PMP_ADAPTER Adapter);
// Whether the keyword applies to the adapter's model and options.
bool KeywordApplies(PMP_ADAPTER Adapter, const EepromKeyword& key);
