// Flash identification and the sector and page services used by the flash
// flow, the settings code and the eFuse flow.
//
// Status words: 0 success, 1 failure, STATUS_WORD_BUFFER_TOO_SMALL with the
// length argument set to the size needed.
#pragma once

#include "core/adapter.h"
#include "core/status.h"

// SetFlashSectorData's buffer starts with a header that is never written:
// a whole sector is written with FLASH_SECTOR_WRITE_BYTES (4100).
#define FLASH_SECTOR_HEADER_BYTES 4
#define FLASH_SECTOR_WRITE_BYTES 4100

// Identifies the part (printing its maker and name), sets SectorSize and
// SPISectorProtection. Needs 4 bytes; a null buffer only reports the size.
// 1 when neither maker nor device is known.
ULONG GetFlashInfo(PMP_ADAPTER Adapter, UCHAR* buffer, ULONG* bufLength);
// Whether the maker of this JEDEC manufacturer code protects every sector
// (the sector writes then unprotect and protect around themselves).
BOOLEAN FlashMakerProtectsSectors(UCHAR manufacturer);
// Reads the part's identification and sets SPISectorProtection from its
// maker: for the flows that write without having identified the part (an
// Atmel part would ignore their writes).
void FlashLearnSectorProtection(PMP_ADAPTER Adapter);

// Sectors of the 64 KB block erase.
#define FLASH_BLOCK_SECTORS 16

BOOLEAN EnableFlashConfiguration(PMP_ADAPTER Adapter);
BOOLEAN DisableFlashConfiguration(PMP_ADAPTER Adapter);

// An action announces, before its first sector write, that every sector
// from first on (count of them) is to be rewritten whole with
// SetFlashSectorData, in rising order but for sectors it writes again. The
// standard timing takes no notice; the data-sheet timing erases each block
// that lies wholly inside with one block erase (where the part has it) and
// then writes its sectors without erasing them again. A new plan replaces
// the last; the hand-back ends it.
void FlashPlanSectorWrites(PMP_ADAPTER Adapter, ULONG first, ULONG count);

// 4096 bytes from the buffer's first byte; FALSE (and *bufferLength := 4096)
// for a shorter buffer, TRUE with the size for a null one.
BOOLEAN GetFlashSectorData(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufferLength);
// Writes the bytes after the 4-byte header; *bufferLength counts the header
// and is reduced by 4. FALSE for a length outside 4..4100 or a failed write.
// The sector is erased first: by its own 4 KB erase, or with the data-sheet
// timing by the block erase of the plan under way.
BOOLEAN SetFlashSectorData(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufferLength);
ULONG GetFlashPageData(PMP_ADAPTER Adapter, ULONG sectorNo, ULONG pageNo, UCHAR* pageData, ULONG* pageLength);
BOOLEAN EraseFlashSectorData(PMP_ADAPTER Adapter, ULONG sectorNo);
