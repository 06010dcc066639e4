// The advance of serial production from one board to the next, the same for
// every source of identities: the node ID (6 bytes, first most significant)
// and the serial number (8 bytes in the order of the SN line), with the
// guards that keep an advance from handing out what lies past its block.
#pragma once

#include "core/adapter.h"

// How the serial number counts: its bytes 4-7 as one binary counter (byte 7
// least significant). Another kind (decimal digits) fits in here.
enum SerialCounter {
  SERIAL_COUNTER_BINARY = 0,
};

// Node ID: bytes 5 and 4 wrap after 0xFF and carry; byte 3 wraps after 0xFF
// and carries no further. Bytes 0-2 (the maker's block) never change.
void AdvanceNodeId(UCHAR* id);
void AdvanceSerial(UCHAR* sn, SerialCounter counter = SERIAL_COUNTER_BINARY);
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
