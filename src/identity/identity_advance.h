// The advance of serial production from one board to the next, the same for
// every source of identities: the node ID (6 bytes, first most significant)
// and the serial number (8 bytes in the order of the SN line), with the
// guards that keep an advance from handing out what lies past its block.
#pragma once

#include <string>

#include "core/adapter.h"

// How the serial number counts: its bytes 4-7 as one binary counter (byte 7
// least significant), or the ASCII decimal digits it ends with (a text
// serial number such as "F3-00009", whose prefix stays).
enum SerialCounter {
  SERIAL_COUNTER_BINARY = 0,
  SERIAL_COUNTER_DECIMAL = 1,
};

// Node ID: bytes 5 and 4 wrap after 0xFF and carry; byte 3 wraps after 0xFF
// and carries no further. Bytes 0-2 (the maker's block) never change.
void AdvanceNodeId(UCHAR* id);
void AdvanceSerial(UCHAR* sn, SerialCounter counter = SERIAL_COUNTER_BINARY);
// The ASCII decimal digits the serial number ends with (0 to 8).
unsigned SerialDecimalDigits(const UCHAR* sn);
// A decimal serial number whose digits are all nines ends its range: the
// digits cannot name another one, so it is never handed out.
bool SerialRangeUsedUp(const UCHAR* sn, SerialCounter counter);
// The serial numbers left after sn in a decimal range; ~0ul for a binary one
// (it sets no bound of its own).
unsigned long SerialsLeftAfter(const UCHAR* sn, SerialCounter counter);
// A node ID whose device part (bytes 3-5) is FF FF FF ends its block: it is
// never handed out, and nothing comes after it.
bool NodeIdRangeUsedUp(const UCHAR* id);
// The node IDs left in the block from id on (id itself counted), 0 when the
// block is used up.
unsigned long NodeIdsLeftInBlock(const UCHAR* id);
// The node ID as a 48-bit number, for comparisons with an ENDID.
unsigned long long NodeIdValue(const UCHAR* id);
// The message of a node ID past the ENDID of its range.
void ReportEndIdPassed(void);
// The message of a node ID at the end of its block; name says where it
// came from ("F3.cfg", "pool line1").
void ReportNodeIdBlockUsedUp(const char* name, const UCHAR* id);
// The message of a decimal serial number at the end of its digits.
void ReportSerialRangeUsedUp(const char* name, const UCHAR* sn);
// "F3-00005" when every byte is printable ASCII, else "" (the caller shows hex).
std::string SerialText(const UCHAR* sn);
