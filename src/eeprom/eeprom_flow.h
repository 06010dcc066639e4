// The EEPROM actions the programming mode is built from.
#pragma once

#include "core/adapter.h"

void WritetoEEPROM_SC(PMP_ADAPTER Adapter);
// The verifications return STATUS_FAILED when the EEPROM differs from the image.
SHORT Verify_EEPROM_SC(PMP_ADAPTER Adapter, USHORT flag);
void ReadEEPROM_SC(PMP_ADAPTER Adapter);
void ReadSVIDMAC_SC(PMP_ADAPTER Adapter);
int WriteByteEEPROM_SC(PMP_ADAPTER Adapter, int offset, int value);
int WriteNodeId2EEPROM(PMP_ADAPTER Adapter, const UCHAR* id);
int WriteUUID2EEPROM(PMP_ADAPTER Adapter, const UCHAR* uuid);
int WriteSzWord2EEPROM(PMP_ADAPTER Adapter, int k, const char* text);
void Auto_Load_EEPROM(PMP_ADAPTER Adapter);
void WritetoEEPROM(PMP_ADAPTER Adapter);
SHORT Verify_EEPROM(PMP_ADAPTER Adapter);
void ReadEEPROM(PMP_ADAPTER Adapter);
void EnableVPDFun(PMP_ADAPTER Adapter);
void DisableVPDFun(PMP_ADAPTER Adapter);

// An ID text of one to four hexadecimal digits; false for anything else.
bool ParseIdText(const char* text, USHORT* value);
// After a verified write whose configuration file could not be advanced;
// swapped: the image is in the swapped two-wire layout.
void ReportUnsignedBoard(PMP_ADAPTER Adapter, bool swapped);
// Puts the signature word into the image; true when it was not there.
bool EnforceEepromSignature(PMP_ADAPTER Adapter);
