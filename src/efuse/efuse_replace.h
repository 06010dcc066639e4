// Changes to records already in the stream: voiding records (every byte
// burned to 0x00) or burning a new value over an old one, so that an earlier
// value neither takes effect on the way nor shadows a later one.
#pragma once

#include "core/adapter.h"

// Voids every EPHY record of register addr. FALSE when the stream holds an
// invalid Config record.
BOOLEAN ReplaceEphyToGphy(PMP_ADAPTER Adapter, USHORT addr);
// Burns newValue over every EPHY record of addr that holds oldValue (only
// bits can be cleared). FALSE on an invalid Config record.
BOOLEAN ReplaceEphyValue(PMP_ADAPTER Adapter, USHORT addr, USHORT oldValue, USHORT newValue);
// Voids every EPHY record of addr whose value is not ValidValue. FALSE on an
// invalid Config record.
BOOLEAN ClearPreEphyValue(PMP_ADAPTER Adapter, USHORT addr, USHORT ValidValue, UCHAR Intrbl);
// Voids every record that writes Config register CfgAddr (0x51-0x56) with a
// value other than CfgValue, whole (with the other registers it writes).
BOOLEAN ClearPreConfigValue(PMP_ADAPTER Adapter, USHORT CfgAddr, UCHAR CfgValue, UCHAR Intrbl);
// TRUE when the stream holds an EPHY record of addr.
BOOLEAN IsEphyRegExist(PMP_ADAPTER Adapter, USHORT addr);
