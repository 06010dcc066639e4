// The checks that end a programming run (the end-of-autoload marker where
// the run left it, the read-back comparison, the reading at a changed supply
// voltage, the programming-tool version record, the report) and the run
// bookkeeping that every eFuse run ends with.
#pragma once

#include "core/adapter.h"

// The programming tool's version, stamped into the array as I/O register
// REG_PG_VERSION (shown as major.minor: 2.30).
#define EFUSE_PG_VERSION 0x021E

// recLastEndByte: the end of the stream when the run started. Returns 0,
// 55 (marker recovery failed, read-back mismatch, voltage check failed) or
// 51 (version record failed).
SHORT EfuseClosingChecks(PMP_ADAPTER Adapter, USHORT recLastEndByte, BOOLEAN dumpEfueContentToScreen);
// The error flags and the write counter; returns status unchanged.
SHORT EfuseRunBookkeeping(PMP_ADAPTER Adapter, USHORT recLastEndByte, SHORT status);
// TRUE when all 256 bytes read the same at the model's changed supply voltage.
BOOLEAN EfuseCompContentWithDiffVolt(PMP_ADAPTER Adapter);
