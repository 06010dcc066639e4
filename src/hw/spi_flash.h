// The SPI flash behind the controller: the bit-level transfer through the
// SPI bit register, and the SPI NOR commands built on it.
//
// Geometry: 4096-byte sectors of sixteen 256-byte pages; sector n starts at
// byte n * 4096. Every command lies between FlashConfigEnable and
// FlashConfigDisable (hw/flash_ownership.h).
#pragma once

#include "core/adapter.h"

#define FLASH_SECTOR_BYTES 4096
#define FLASH_PAGE_BYTES 256
#define FLASH_PAGES_PER_SECTOR 16
// The management settings live in sector 1: the items of the flash
// configuration, the eFuse configuration version, the settings journal's
// rewrites.
#define FLASH_SETTINGS_SECTOR 1

// ---- Bit level (no delays: the port access time paces the clock). The
// adapter's FlashTiming says how many port accesses a bit takes.
// state 0 selects the flash, 0x40 releases it.
void FlashChipSelect(PMP_ADAPTER Adapter, UCHAR state);
void FlashSetCommand(PMP_ADAPTER Adapter, UCHAR cmd);
// Bits 23..0, most significant first.
void FlashSetAddress(PMP_ADAPTER Adapter, ULONG address);
void FlashSetData(PMP_ADAPTER Adapter, UCHAR* data, USHORT len);
void FlashGetData(PMP_ADAPTER Adapter, UCHAR* data, USHORT len);

// ---- Commands. TRUE unless stated otherwise.
BOOLEAN FlashReadStatus(PMP_ADAPTER Adapter, UCHAR* status);
// Waits 5 ms after the command (not with the data-sheet timing).
BOOLEAN FlashWriteEnable(PMP_ADAPTER Adapter);
BOOLEAN FlashWriteDisable(PMP_ADAPTER Adapter);
// Manufacturer, memory type, capacity; *length := 3.
BOOLEAN FlashReadDID(PMP_ADAPTER Adapter, UCHAR* buffer, ULONG* length);
// 256 bytes (*bufLen := 256) / 4096 bytes (*bufLen := 4096).
BOOLEAN FlashReadPage(PMP_ADAPTER Adapter, ULONG sectorNo, ULONG pageNo, UCHAR* buffer, ULONG* bufLen);
BOOLEAN FlashReadSector(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufLen);
// Programs min(*bufLen, 256) bytes at the start of the page (*bufLen := that
// count) and waits for the part. FALSE when the part stays busy far beyond
// its longest program time.
BOOLEAN FlashWritePage(PMP_ADAPTER Adapter, ULONG sectorNo, ULONG pageNo, UCHAR* buffer, ULONG* bufLen);
// FALSE when the part stays busy far beyond its longest erase time.
BOOLEAN FlashEraseSector(PMP_ADAPTER Adapter, ULONG sectorNo);
// The 64 KB block that holds the sector (on the parts that have the
// command); FALSE as the sector erase.
BOOLEAN FlashEraseBlock(PMP_ADAPTER Adapter, ULONG sectorNo);
// Programs *bufLen bytes (at most 4096) from the start of an erased sector,
// the first page last; with the data-sheet timing pages of 0xFF bytes are
// left erased. FALSE when a page program fails or *bufLen exceeds a sector.
BOOLEAN FlashProgramSector(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufLen);
// Erases the sector, then programs *bufLen bytes (at most 4096) from its
// start (FlashProgramSector); bytes beyond stay erased. FALSE when the erase
// or a page program fails, or *bufLen exceeds a sector.
BOOLEAN FlashWriteSector(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufLen);
// Per-sector protection (parts that have it); the caller enables writing first.
void FlashUnprotectSector(PMP_ADAPTER Adapter, ULONG sectorNo);
void FlashProtectSector(PMP_ADAPTER Adapter, ULONG sectorNo);
