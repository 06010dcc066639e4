// Board capture: enumeration and selection as a run does them, then the
// selected controller's identity (configuration and ID registers), its
// EEPROM by serial clock, its eFuse array and its SPI flash, read and
// written down as a machine file. The other supported controllers found are written as
// identity-only entries, so that the adapter numbers stay the same on the
// clone. Nothing is written to the board.
#include "app/board_capture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/adapter_setup.h"
#include "core/hex_text.h"
#include "core/status.h"
#include "eeprom/eeprom_image.h"
#include "eeprom/microwire.h"
#include "eeprom/two_wire.h"
#include "hw/chip_identify.h"
#include "hw/chip_models.h"
#include "hw/efuse_cells.h"
#include "hw/flash_ownership.h"
#include "hw/pci_config.h"
#include "hw/port_access.h"
#include "hw/register_windows.h"
#include "hw/regs.h"
#include "hw/spi_flash.h"
#include "platform/file_replace.h"
#include "platform/platform.h"

namespace {

// Capture with any action: refused before anything is touched.
const int kUsageRefused = 3;
const unsigned kEfuseCells = 256;
const unsigned k93C66Words = 256;

std::string Hex(unsigned long value, int digits) {
  char buf[24];
  snprintf(buf, sizeof buf, "\"0x%0*lX\"", digits, value);
  return buf;
}

// The program's arguments: nothing, or /# with an adapter number.
bool SelectionOnly(int argc, char** argv, SHORT* selected) {
  *selected = 0;
  if (argc == 1) return true;
  if (argc != 3 || strcmp(argv[1], "/#") != 0) return false;
  const char* n = argv[2];
  size_t len = strlen(n);
  if (len == 0 || len > 2 || strspn(n, "0123456789") != len) return false;
  *selected = static_cast<SHORT>(atoi(n));
  return true;
}

// The identity of the adapter loaded in the context, as a controller entry.
std::string ControllerJson(PMP_ADAPTER Adapter, const char* model, const std::string& parts) {
  UCHAR b = Adapter->bus, d = Adapter->dev, f = Adapter->fun, s = Adapter->DircetScanPci;
  USHORT vendor = ReadPCIWord(b, d, f, PCI_VENDOR_ID, s);
  ULONG classRev = ReadPCIDword(b, d, f, PCI_CLASS_REVISION, s);
  UCHAR mac[NODE_ID_BYTES];
  for (ULONG k = 0; k < NODE_ID_BYTES; ++k) ReadPortUchar(Adapter, REG_IDR0 + k, &mac[k]);
  UCHAR config1, strap;
  ReadPortUchar(Adapter, REG_CONFIG1, &config1);
  ReadPortUchar(Adapter, REG_STRAP, &strap);
  std::string j = "    {\n";
  j += "      \"bus\": " + std::to_string(b) + ", \"dev\": " + std::to_string(d) + ", \"fun\": " + std::to_string(f) +
       ",\n";
  j += "      \"model\": \"" + std::string(model) + "\",\n";
  j += "      \"vendor_id\": " + Hex(vendor, 4) + ", \"device_id\": " + Hex(Adapter->DeviceID, 4) +
       ", \"revision\": " + Hex(Adapter->RevisionID, 2) + ", \"class\": " + Hex(classRev >> 8, 6) + ",\n";
  // An I/O base the machine file cannot hold is left to the clone's default.
  USHORT ioBase = Adapter->ioaddr & 0xFF00;
  if (ioBase != 0 && ioBase != 0x0C00) j += "      \"io_base\": " + Hex(ioBase, 4) + ",";
  j += " \"irq\": " + std::to_string(Adapter->irq) + ",\n";
  j += "      \"tcr\": " + Hex(Adapter->TcrValue, 8) + ", \"config1\": " + Hex(config1, 2) +
       ", \"strap_f9\": " + ((strap & STRAP_F9) ? "true" : "false");
  if (ModelFacts(Adapter).g8Strap) {
    bool strappedAsG8 = !(MP_ReadExtGMACRegWord(Adapter, EXT_GMAC_STRAP) & EXT_GMAC_STRAP_G9);
    j += std::string(", \"strap_g8\": ") + (strappedAsG8 ? "true" : "false");
  }
  j += ",\n      \"mac\": \"" + HexPairs(mac, sizeof mac, ' ') + "\"";
  j += parts;
  j += "\n    }";
  return j;
}

// What kind of EEPROM answers, by reads only where that can tell: the
// two-wire presence bit, the size bit of register 0x44, the dummy zero of a
// Microwire part, and whether the upper half of a large part mirrors the
// lower half (a 93C56 wraps). Only a large part whose halves read the same
// is told apart by the program's own probe, which writes two test words
// through VPD and puts them back.
EEPROM_TYPE DetectEepromKind(PMP_ADAPTER Adapter) {
  UCHAR twi;
  ReadPortUchar(Adapter, REG_TWI_CMD, &twi);
  if (Adapter->HwSuppTwiEEPROM && (twi & TWI_FITTED)) return EepromTypeTwi;
  ULONG rcr;
  ReadPortUlong(Adapter, REG_RCR, &rcr);
  bool large = (rcr & RCR_EEPROM_LARGE) != 0;
  Adapter->EEPROMType = large ? EepromType93C66 : EepromType93C46;
  PrepareEepromAccess(Adapter);
  USHORT size = GetEEpromSize(Adapter);
  if (size != (large ? 256 : 64)) return EepromTypeUnknow;  // no part drives the dummy zero
  if (!large) return EepromType93C46;
  for (USHORT k = 0; k < k93C66Words / 2; ++k) {
    if (ReadEEpromSC(Adapter, k) != ReadEEpromSC(Adapter, static_cast<USHORT>(k + k93C66Words / 2))) {
      return EepromType93C66;
    }
  }
  Adapter->EEPROMType = EepromTypeUnknow;
  if (CheckEepromType(Adapter) != 0) return EepromTypeUnknow;
  return Adapter->EEPROMType;
}

const char* EepromKindName(EEPROM_TYPE type) {
  switch (type) {
    case EepromType93C46: return "93c46";
    case EepromType93C56: return "93c56";
    case EepromType93C66: return "93c66";
    case EepromTypeTwi: return "twi";
    default: return "none";
  }
}

// The EEPROM's whole content in the image-file layout (a Microwire word n
// at bytes 2n, 2n + 1; a two-wire part in address order).
std::vector<UCHAR> ReadEepromImage(PMP_ADAPTER Adapter) {
  std::vector<UCHAR> image(Adapter->EepromTableSize);
  if (Adapter->EEPROMType == EepromTypeTwi) {
    TwiReadPage(Adapter, 0, image.data(), static_cast<USHORT>(image.size()));
    return image;
  }
  for (USHORT k = 0; k < image.size() / 2; ++k) {
    USHORT w = ReadEEpromSC(Adapter, k);
    image[2 * k] = static_cast<UCHAR>(w);
    image[2 * k + 1] = static_cast<UCHAR>(w >> 8);
  }
  return image;
}

// The part's capacity from its JEDEC identification: Atmel parts give a
// density code in bits 0-4 of the second byte (2: 128 KB ... 9: 16 MB),
// the others log2 of the size in the third (64 KB to 16 MB). 0: unknown.
size_t FlashBytesFromId(const UCHAR* id) {
  if (id[0] == 0x1F) {
    unsigned density = id[1] & 0x1F;
    return density >= 2 && density <= 9 ? size_t{1} << (density + 15) : 0;
  }
  return id[2] >= 0x10 && id[2] <= 0x18 ? size_t{1} << id[2] : 0;
}

// The whole SPI flash, sector by sector, with the flash taken over from the
// management side for the read and handed back after it.
bool ReadFlashImage(PMP_ADAPTER Adapter, UCHAR* id, std::vector<UCHAR>* image) {
  FlashConfigEnable(Adapter);
  ULONG length = 0;
  bool ok = FlashReadDID(Adapter, id, &length) && length == 3;
  size_t size = ok ? FlashBytesFromId(id) : 0;
  image->assign(size, 0xFF);
  for (size_t sector = 0; ok && sector < size / FLASH_SECTOR_BYTES; ++sector) {
    ULONG bytes = FLASH_SECTOR_BYTES;
    ok = FlashReadSector(Adapter, static_cast<ULONG>(sector), image->data() + sector * FLASH_SECTOR_BYTES, &bytes);
  }
  FlashConfigDisable(Adapter);
  return ok && size != 0;
}

bool MakeFolder(const std::string& dir) {
  if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) {
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  return false;
}

// secret: the image holds credentials or keys (the flash's settings and key
// record, the eFuse's key groups), so it is readable by its owner only.
bool WriteImage(const std::string& dir, const char* name, const std::vector<UCHAR>& bytes, bool secret) {
  std::string path = dir + "/" + name;
  if (secret ? ReplacePrivateFileContent(path.c_str(), bytes.data(), bytes.size())
             : ReplaceFileContent(path.c_str(), bytes.data(), bytes.size()))
    return true;
  PlatPrintf("\n Capture: %s could not be written.\n", path.c_str());
  return false;
}

// Bridges on bus 0, as the fast bus scan finds them.
std::string BridgesJson(PMP_ADAPTER Adapter) {
  std::string j;
  UCHAR s = Adapter->DircetScanPci;
  for (UCHAR d = 0; d < 32; ++d) {
    UCHAR header = ReadPCIByte(0, d, 0, PCI_HEADER_TYPE, s);
    UCHAR functions = (header != 0xFF && (header & PCI_HEADER_MULTI_FUNCTION)) ? 8 : 1;
    for (UCHAR f = 0; f < functions; ++f) {
      if (ReadPCIByte(0, d, f, PCI_BASE_CLASS, s) != PCI_CLASS_BRIDGE ||
          ReadPCIByte(0, d, f, PCI_SUBCLASS, s) != PCI_SUBCLASS_PCI_BRIDGE) {
        continue;
      }
      if (!j.empty()) j += ",\n";
      j += "    { \"dev\": " + std::to_string(d) + ", \"fun\": " + std::to_string(f) +
           ", \"secondary\": " + std::to_string(ReadPCIByte(0, d, f, PCI_SECONDARY_BUS, s)) +
           ", \"subordinate\": " + std::to_string(ReadPCIByte(0, d, f, PCI_SUBORDINATE_BUS, s)) + " }";
    }
  }
  return j;
}

// Function 0 of a multi-function device whose controller is not function 0,
// when no controller entry covers it: a plain function of its class.
std::string FunctionZeroJson(PMP_ADAPTER Adapter, UCHAR bus, UCHAR dev) {
  UCHAR s = Adapter->DircetScanPci;
  ULONG ids = ReadPCIDword(bus, dev, 0, PCI_VENDOR_ID, s);
  ULONG classRev = ReadPCIDword(bus, dev, 0, PCI_CLASS_REVISION, s);
  return "    { \"bus\": " + std::to_string(bus) + ", \"dev\": " + std::to_string(dev) +
         ", \"fun\": 0, \"class\": " + Hex(classRev >> 8, 6) + ", \"vendor_id\": " + Hex(ids & 0xFFFF, 4) +
         ", \"device_id\": " + Hex(ids >> 16, 4) + ", \"revision\": " + Hex(classRev & 0xFF, 2) + " }";
}

struct Located {
  UCHAR bus, dev, fun;
};

int Capture(PMP_ADAPTER Adapter, const std::string& dir) {
  if (FindAdapters(Adapter) == 0) {
    PlatPrintf("\n No Supported Card Found\n");
    return STATUS_FAILED;
  }
  if (Adapter->CardNum < Adapter->SelectedNicNum) {
    PlatPrintf("\n Capture: adapter %d was asked for, %d found.\n", Adapter->SelectedNicNum, Adapter->CardNum);
    return STATUS_NO_SUCH_ADAPTER;
  }
  SayWhichAdapter(Adapter);
  const int selected = Adapter->SelectedNicNum > 0 ? Adapter->SelectedNicNum - 1 : 0;
  std::vector<std::string> devices;
  std::vector<Located> located;

  // The others first: identification changes the context, the selected
  // adapter's settings must be the last ones in it.
  // Each controller is claimed before it is read, as the adapter views do.
  auto claim = [Adapter](int i) {
    return PlatClaimController(Adapter->BusAry[i], static_cast<UCHAR>((Adapter->DevAry[i] << 3) | Adapter->FunAry[i]));
  };
  std::vector<std::string> others(Adapter->CardNum);
  for (int i = 0; i < Adapter->CardNum; ++i) {
    if (i == selected) continue;
    if (claim(i) != 0) return STATUS_FAILED;
    LoadControllerFields(Adapter, i);
    CheckMacVersion(Adapter);
    const char* model = ChipTypeName(Adapter->GigChipType);
    if (!model) {
      PlatPrintf("\n Capture: adapter %d has a model this program cannot name; the clone lacks it.\n", i + 1);
      continue;
    }
    others[i] = ControllerJson(Adapter, model, ",\n      \"eeprom\": { \"type\": \"none\" }");
  }

  if (claim(selected) != 0) return STATUS_FAILED;
  LoadControllerFields(Adapter, selected);
  Adapter->TcrHwIcVer = (Adapter->TcrValue >> 16) & TCR_HW_VERSION_MASK;
  SHORT status = CheckMacVersion(Adapter);
  const char* model = ChipTypeName(Adapter->GigChipType);
  if (status != STATUS_OK || !model) {
    PlatPrintf("\n This Adapter is Not Supported!!!");
    return status != STATUS_OK ? status : STATUS_FAILED;
  }

  std::string parts;
  EEPROM_TYPE kind = DetectEepromKind(Adapter);
  std::vector<UCHAR> eeprom;
  if (kind != EepromTypeUnknow) {
    Adapter->EEPROMType = kind;
    PrepareEepromAccess(Adapter);
    eeprom = ReadEepromImage(Adapter);
    parts += std::string(",\n      \"eeprom\": { \"type\": \"") + EepromKindName(kind) + "\", \"file\": \"eeprom.bin\" }";
  } else {
    parts += ",\n      \"eeprom\": { \"type\": \"none\" }";
  }
  std::vector<UCHAR> efuse;
  if (Adapter->HwSuppEfuseVer) {
    efuse.resize(kEfuseCells);
    for (USHORT pos = 0; pos < kEfuseCells; ++pos) efuse[pos] = EFuseRead(Adapter, pos);
    parts += ",\n      \"efuse\": { \"file\": \"efuse.bin\" }";
  }
  std::vector<UCHAR> flash;
  if (ModelFacts(Adapter).hasFlash) {
    UCHAR id[4] = {};
    if (!ReadFlashImage(Adapter, id, &flash)) {
      PlatPrintf("\n Capture: the SPI flash (ID %02X %02X %02X) could not be read; no clone was written.\n", id[0],
                 id[1], id[2]);
      return STATUS_FAILED;
    }
    char jedec[16];
    snprintf(jedec, sizeof jedec, "%02X %02X %02X", id[0], id[1], id[2]);
    parts += std::string(",\n      \"flash\": { \"jedec\": \"") + jedec + "\", \"file\": \"flash.bin\" }";
  }
  std::string selectedJson = ControllerJson(Adapter, model, parts);
  for (int i = 0; i < Adapter->CardNum; ++i) {
    const std::string& entry = i == selected ? selectedJson : others[i];
    if (entry.empty()) continue;
    devices.push_back(entry);
    located.push_back({Adapter->BusAry[i], Adapter->DevAry[i], Adapter->FunAry[i]});
  }
  for (const Located& l : located) {
    if (l.fun == 0) continue;
    bool covered = false;
    for (const Located& o : located) covered = covered || (o.bus == l.bus && o.dev == l.dev && o.fun == 0);
    if (!covered) {
      devices.push_back(FunctionZeroJson(Adapter, l.bus, l.dev));
      located.push_back({l.bus, l.dev, 0});
    }
  }

  std::string json = "{\n  \"start_time\": " + std::to_string(static_cast<long long>(PlatTime())) + ",\n";
  std::string bridges = BridgesJson(Adapter);
  if (!bridges.empty()) json += "  \"bridges\": [\n" + bridges + "\n  ],\n";
  json += "  \"devices\": [\n";
  for (size_t k = 0; k < devices.size(); ++k) json += devices[k] + (k + 1 < devices.size() ? ",\n" : "\n");
  json += "  ]\n}\n";

  if (!MakeFolder(dir)) {
    PlatPrintf("\n Capture: the folder %s could not be made.\n", dir.c_str());
    return STATUS_FAILED;
  }
  if (!eeprom.empty() && !WriteImage(dir, "eeprom.bin", eeprom, false)) return STATUS_FAILED;
  if (!efuse.empty() && !WriteImage(dir, "efuse.bin", efuse, true)) return STATUS_FAILED;
  if (!flash.empty() && !WriteImage(dir, "flash.bin", flash, true)) return STATUS_FAILED;
  // The machine file last: where it stands, the clone is complete.
  std::string board = dir + "/board.json";
  if (!ReplaceFileContent(board.c_str(), json.data(), json.size())) {
    PlatPrintf("\n Capture: %s could not be written.\n", board.c_str());
    return STATUS_FAILED;
  }
  PlatPrintf("\n Board captured: %s at %02X:%02X.%X, EEPROM %s", model, Adapter->bus, Adapter->dev, Adapter->fun,
             kind == EepromTypeUnknow ? "none" : EepromKindName(kind));
  if (!efuse.empty()) PlatPrintf(", eFuse");
  if (!flash.empty()) PlatPrintf(", SPI flash of %u KB", static_cast<unsigned>(flash.size() / 1024));
  PlatPrintf(", written to %s.\n", board.c_str());
  return STATUS_OK;
}

}  // namespace

int RunBoardCapture(int argc, char** argv, ULONG editionBits, const char* dir) {
  SHORT selected;
  if (!SelectionOnly(argc, argv, &selected)) {
    fprintf(stderr,
            "--capture only reads the board: give it with nothing but --programmer and the adapter\n"
            "selection /# n, then run the action on the clone with --programmer sim:%s/board.json.\n",
            dir);
    return kUsageRefused;
  }
  PMP_ADAPTER Adapter = NewAdapterWithBanner(editionBits);
  if (!Adapter) return STATUS_NO_MEMORY;
  ExpandEditionFamilies(Adapter);
  Adapter->SelectedNicNum = selected;
  Adapter->CardSelected = selected > 0 ? 1 : 0;
  // Identified as for the adapter view: every model, in the mode it has.
  Adapter->PgMode = PG_MODE_EEPROM;
  Adapter->PgAction = ActionViewAdapters;
  int status = Capture(Adapter, dir);
  free(Adapter);
  return status;
}
