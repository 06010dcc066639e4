// The keyword configuration file of the EEPROM image.
#pragma once

#include <cstdio>

#include "core/adapter.h"
#include "eeprom/config_lines.h"

// Indices of the keyword table.
enum EepromKeyIndex {
  EEP_KEY_NODEID = 0,
  EEP_KEY_VID = 1,
  EEP_KEY_DID = 2,
  EEP_KEY_SVID = 3,
  EEP_KEY_SMID = 4,
  EEP_KEY_CONFIG5 = 12,
  EEP_KEY_ROMCONF = 14,
  EEP_KEY_ENDID = 15,
  EEP_KEY_CISPOINTER = 16,
  EEP_KEY_CISDATA = 17,
  EEP_KEY_SN = 18,
  EEP_KEY_VERSION = 66,
};

#define CFG_VERSION_TEXT "1.004"

void settable(PMP_ADAPTER Adapter);
SHORT readtxt(PMP_ADAPTER Adapter);
SHORT hit_keyword(PMP_ADAPTER Adapter, char* keyword);
char* eat_white(char* keyword);
SHORT atoii(const char* ptr);
// A value token as the configuration readers take it: its two hexadecimal
// digits, 0xFF when it has no two.
UCHAR ConfigTokenValue(const char* token);

// Shared by the configuration readers: the next n value tokens of a line (a
// token that is not two hexadecimal digits reads as 0xFF); returns how many
// the line had.
unsigned ReadConfigValues(char** cursor, UCHAR* values, unsigned n);
// Stores the first n (at most 8) values of an SN line in the image as the
// model's layout keeps the serial number at offset.
void PlaceCfgSerialNumber(PMP_ADAPTER Adapter, UCHAR* image, USHORT offset, const UCHAR* values, unsigned n);
// The same for an identity line (the SN line), noting in *where the file
// offset of each token of the current line of in. The record then names
// this line.
unsigned ReadIdentityValues(char** cursor, const ConfigLineFile& in, UCHAR* values, unsigned n, CFG_ID_LINE* where);
// The NODEID line of every configuration file: six values of exactly two
// hexadecimal digits each (no colons, no 0x, no one-digit bytes), naming an
// address one board may carry (never a multicast address, nor all ones).
// False, with a message naming the line, otherwise; on true *where notes
// the tokens for the advance.
bool ReadNodeIdLine(char** cursor, const ConfigLineFile& in, UCHAR* values, CFG_ID_LINE* where);
// The ENDID line against the node ID read so far (first byte most
// significant); prints the message of a failure. Missing values read 0xFF.
enum EndIdCheck { ENDID_OK, ENDID_EMPTY_NODEID, ENDID_WRAPPED };
// With noteIn, a write's file: the ENDID is noted there for the count of
// identities left.
EndIdCheck CheckEndIdLine(const UCHAR* nodeId, char** cursor, PMP_ADAPTER noteIn = nullptr);
// Where value i of the SN line goes in an image whose serial number starts
// at offset; and the serial number of an image in the order of the SN line.
unsigned SerialNumberByteAt(PMP_ADAPTER Adapter, unsigned offset, unsigned i);
void SerialNumberOfImage(PMP_ADAPTER Adapter, const UCHAR* image, UCHAR* sn);
