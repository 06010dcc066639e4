// The configuration write: the changed items of the configuration table
// appended as records in item order, and the single-item writes of the
// command-line actions (node ID, VID, DID, SVID, SMID).
#pragma once

#include "core/adapter.h"

// 0, or 48 (not in eFuse mode, a writer failed), 51 (card-reader records,
// too many failures), 52 (the array is full).
SHORT WriteCfgToEFuse(PMP_ADAPTER Adapter);
// The same, calling beforeIdentity once, right before the first record of
// the node ID or the serial number is burned; when it returns FALSE the
// write stops there with 48.
typedef BOOLEAN (*EFUSE_IDENTITY_STEP)(PMP_ADAPTER Adapter, void* context);
SHORT WriteCfgToEFuseWith(PMP_ADAPTER Adapter, EFUSE_IDENTITY_STEP beforeIdentity, void* context);
// hit_num: 0 NODEID, 1 VID, 2 DID, 3 SVID, 4 SMID. 0 on success.
SHORT WriteOtpData2EFuse(PMP_ADAPTER Adapter, USHORT hit_num);
