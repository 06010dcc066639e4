// The names of the modes and actions, by action value.
#include "app/action_names.h"

#include <cstdio>

namespace {

// The action's word after its mode, by value.
const char* const kActionWords[] = {
    "unknown",       "help",        "read",         "write",       "write-byte",
    "load",          "dump",        "dump-bin",     "view",        "view-mac",
    "write-nodeid",  "write-vid-did", "write-svid-smid", "write-uuid", "autoload",
    "select",        "dump",        "write-card-reader", "write-gphy", "write-ephy",
    "write-macio",   "patch-crc",   "clear-para",   "compare",     "write",
    "dump",          "read-sector", "update",       "erase-sector", "verify",
    "scd",           "info",        "settings",     "change-key",
};
static_assert(sizeof kActionWords / sizeof kActionWords[0] == ActionChangeKey + 1, "one word per action");

}  // namespace

const char* ModeLabel(PMP_ADAPTER Adapter, bool flashStep) {
  if ((Adapter->PgMode & PG_MODE_FLASH) && flashStep) return "flash";
  if (Adapter->PgMode & PG_MODE_EFUSE) return "efuse";
  if (Adapter->PgMode & PG_MODE_FLASH) return "flash";
  return "eeprom";
}

std::string ActionLabel(PMP_ADAPTER Adapter, bool flashStep) {
  const bool flash = (Adapter->PgMode & PG_MODE_FLASH) && (flashStep || !(Adapter->PgMode & PG_MODE_EFUSE));
  Action action = flash ? Adapter->FlashAction : Adapter->PgAction;
  const char* word = action <= ActionChangeKey ? kActionWords[action] : "unknown";
  return std::string(ModeLabel(Adapter, flashStep)) + "-" + word;
}

std::string AdapterPciText(PMP_ADAPTER Adapter, int index) {
  char pci[16];
  snprintf(pci, sizeof pci, "%02X:%02X.%X", Adapter->BusAry[index], Adapter->DevAry[index] & 0x1F,
           Adapter->FunAry[index] & 0x7);
  return pci;
}
