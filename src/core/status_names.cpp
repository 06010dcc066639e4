#include "core/status_names.h"

#include "core/status.h"

namespace {

struct StatusNameRow {
  SHORT status;
  const char* name;
};

const StatusNameRow kStatusNames[] = {
    {.status = STATUS_OK, .name = "pass"},
    {.status = STATUS_FAILED, .name = "check or verification failed"},
    {.status = STATUS_REFUSED, .name = "switch refused"},
    {.status = STATUS_BAD_OPERAND, .name = "bad operand or node IDs used up"},
    {.status = STATUS_UNKNOWN_OPTION, .name = "unknown option"},
    {.status = STATUS_FILE_NOT_OPENED, .name = "file not opened"},
    {.status = STATUS_NO_MEMORY, .name = "out of memory"},
    {.status = STATUS_OPERATOR_LEFT, .name = "operator left"},
    {.status = STATUS_NO_SUCH_ADAPTER, .name = "no such adapter"},
    {.status = STATUS_NOT_SUPPORTED, .name = "model not supported"},
    {.status = STATUS_MODE_NOT_POSSIBLE, .name = "mode not possible on the model"},
    {.status = STATUS_NO_EEPROM, .name = "EEPROM or configuration file not usable"},
    {.status = STATUS_CHECKSUM, .name = "EEPROM checksum wrong"},
    {.status = STATUS_NO_COMPARE_FILE, .name = "comparison file not read"},
    {.status = STATUS_FLASH_EMPTY, .name = "flash holds no image"},
    {.status = STATUS_EFUSE_VERSION_UNKNOWN, .name = "no eFuse version in the flash"},
    {.status = STATUS_FLASH_READ, .name = "flash read failed"},
    {.status = STATUS_FLASH_SETTINGS, .name = "flash settings not set"},
    {.status = STATUS_FLASH_VERIFY, .name = "flash verification failed"},
    {.status = STATUS_FLASH_UPDATE, .name = "firmware update failed"},
    {.status = STATUS_FLASH_PROGRAM, .name = "flash program or erase failed"},
    {.status = STATUS_HOSTNAME_LENGTH, .name = "host name too long"},
    {.status = STATUS_BIOS_VENDOR, .name = "bad BIOS vendor"},
    {.status = STATUS_BIOS_TYPE, .name = "bad BIOS type"},
    {.status = STATUS_MB_VENDOR, .name = "bad board vendor"},
    {.status = STATUS_EFUSE_FAILED, .name = "eFuse write failed"},
    {.status = STATUS_EPHY_REGISTER, .name = "EPHY register out of range"},
    {.status = STATUS_UNKNOWN_KEYWORD, .name = "unknown keyword"},
    {.status = STATUS_RECORD_WRITE, .name = "eFuse record write failed"},
    {.status = STATUS_EFUSE_FULL, .name = "eFuse full"},
    {.status = STATUS_PATCH_NOT_BLANK, .name = "CRC patch not possible"},
    {.status = STATUS_UNSUPPORTED_ACTION, .name = "action not supported"},
    {.status = STATUS_CLOSING_CHECK, .name = "closing checks failed"},
    {.status = STATUS_MAC_WRITE, .name = "MAC address write failed"},
    {.status = STATUS_VID_DID_WRITE, .name = "vendor and device ID write failed"},
    {.status = STATUS_SVID_SMID_WRITE, .name = "subsystem ID write failed"},
    {.status = STATUS_EFUSE_VERSION_OLD, .name = "eFuse version older than the tool"},
    {.status = STATUS_CLEAR_PARA, .name = "eFuse clear failed"},
    {.status = STATUS_CFG_VERSION, .name = "configuration file of another version"},
    {.status = STATUS_SCD_FILE, .name = "settings report not written"},
};

}  // namespace

const char* StatusName(SHORT status) {
  for (const StatusNameRow& row : kStatusNames) {
    if (row.status == status) return row.name;
  }
  return nullptr;
}
