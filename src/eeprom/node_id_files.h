// Node-ID bookkeeping of serial production and the EEPROM side files.
#pragma once

#include "core/adapter.h"

void Update_MAC_NODEID(PMP_ADAPTER Adapter);
// Serial production: the configuration file names the identity (NODEID, SN)
// the next board gets, and every flow that hands one out follows one rule:
// a cut at any point leaves either a board without a valid identity or a
// file already past it; when in doubt an identity is skipped, never reused.
// So the advanced file (and its backup) is prepared before the board is
// touched, and committed once the board holds the identity but before that
// identity becomes valid (before the EEPROM's signature word).
enum CfgAdvanceResult : SHORT {
  CFG_ADVANCE_OK = 0,
  CFG_ADVANCE_FILE_ERROR = 1,     // the file cannot be advanced; message printed
  CFG_ADVANCE_RANGE_USED_UP = 3,  // the file names the end of its NODEID block
};
// Checks the identity lines the reader noted and writes the advanced file
// and the backup under temporary names beside them. Call before the board is
// touched; nothing changes on a failure.
SHORT PrepareCfgAdvance(PMP_ADAPTER Adapter);
// Renames both into place and syncs their folders; TRUE when the file names
// the next identity (or the operator keeps the file). On FALSE a message was
// printed and CfgAdvance.Failed is set. Once the file is advanced, the
// run's lock on it (CfgLock) is released.
BOOLEAN CommitCfgAdvance(PMP_ADAPTER Adapter);
// Removes what a prepared advance left; harmless when nothing is pending.
void AbandonCfgAdvance(PMP_ADAPTER Adapter);
// After a verified write: the controller takes the node ID, the file is
// advanced (committed here unless the flow did it already) and the image in
// memory moves on with it.
void Update_P1CFG(PMP_ADAPTER Adapter);
SHORT inc_node(char* line, const UCHAR* data);
ULONG flength(const char* name);
// The dumps: STATUS_FAILED, with the message, when the file cannot be written.
SHORT DumpEEPROM_SC(PMP_ADAPTER Adapter, const char* name);
SHORT DumpBinEEPROM_SC(PMP_ADAPTER Adapter, const char* name);
// A file that cannot be opened or read as a dump fails the load (nothing is
// written then), as does the verification of the loaded image.
SHORT LoadEEPROM_SC(PMP_ADAPTER Adapter, const char* name);

// The node ID of /mapmac: bytes 0x0E-0x13 of a text dump of 128 bytes.
SHORT ReadNodeIdFromMapFile(PMP_ADAPTER Adapter, const char* name);
// The node ID of /fmac: version 1 holds twelve hexadecimal digits.
SHORT ReadNodeIdFromFile(PMP_ADAPTER Adapter, ULONG version, const char* name);
