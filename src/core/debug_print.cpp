// Debug prints, shown only with /vdldbg.
#include "core/adapter.h"
#include "platform/platform.h"

void VdlPrint(PMP_ADAPTER Adapter, const char* text) {
  // The text goes through %s, so a percent sign in it prints as it stands.
  if (Adapter->ShowVdlStr) PlatPrintf("\n %s", text);
}

void VdlPrintStr(PMP_ADAPTER Adapter, const char* name, const char* text) {
  if (Adapter->ShowVdlStr) PlatPrintf("\n %s = %s", name, text);
}

void VdlPrintValue(PMP_ADAPTER Adapter, const char* name, USHORT value) {
  // Lower-case hexadecimal without a prefix: 31 shows as 1f.
  if (Adapter->ShowVdlStr) PlatPrintf("\n %s = %x", name, value);
}

void VdlPrintBoolean(PMP_ADAPTER Adapter, const char* name, USHORT value) {
  // The value picks the whole format; both forms take only the name.
  if (Adapter->ShowVdlStr) PlatPrintf(value ? "\n %s = TRUE" : "\n %s = FALSE", name);
}
