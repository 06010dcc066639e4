// The SCCM computer-entry file "sccm.csv": host name, UUID and node ID of the
// board just programmed, in one line for the deployment server's import.
#pragma once

#include "core/adapter.h"

#define SCCM_FILE_NAME "sccm.csv"
#define SCCM_GUID_CHARS 36  // 8-4-4-4-12
#define SCCM_MAC_CHARS 17   // six "%02X" joined by ':'

// The 16 bytes of hexa as upper-case pairs with '-' before bytes 4, 6, 8 and
// 10; string holds SCCM_GUID_CHARS + 1. length is at most 16.
void getGUIDstr(char* string, const char* hexa, int length);

// The bytes of hexa as "%02X" joined by ':'; string holds 3 * length bytes.
void getMACstr(char* string, const char* hexa, int length);

// The UUID of a node ID: the first 16 bytes of the SHA-1 digest of its first
// four bytes.
void read_UUID(UCHAR* dashmac, UCHAR* uuid);

// Writes "sccm.csv" (replacing an old one) from the host name (16 bytes, up
// to its first zero) and the node ID (6 bytes): "name,UUID,MAC", no line end.
// 0, or 5 when the file cannot be written (after the message).
int WriteSccmEntry(const UCHAR* hn, const UCHAR* dashmac);

// The same from a settings sector image: the host name at 224, the node ID
// at 112.
int WriteSccmEntryFromSector(const UCHAR* sector);

// The host name (bytes 224..239) and node ID (112..117) of the settings
// sector in the flash; FALSE when the sector cannot be read. The caller owns
// the flash.
BOOLEAN read_sccm_computer_entry_from_fl(PMP_ADAPTER Adapter, UCHAR* hn, UCHAR* dashmac);

// The entry of the board in the flash, after a write of its settings: 0; 5
// when the file cannot be written; 1 when the settings sector cannot be read
// (" Read flash failed !\n", no file written).
int write_sccm_computer_entry(PMP_ADAPTER Adapter);
