// The model patch groups. Rows run in table order; a group whose parts have
// different conditions takes several rows with the same group number.
//
// Records guarded by a channel condition (indirect writes through a data
// and a command register) are appended without the identical-record check:
// the channel condition already says the pair is missing, and skipping one
// half because an earlier record happens to carry the same value would
// break the pair.
#include "efuse/efuse_patch_table.h"

#include "hw/regs.h"

namespace {

// The model's enum value is the bit position, so it must stay below 64; the 64-bit one keeps the
// shift from being done in int.
constexpr uint64_t Only(GNIC_CHIP_TYPE m) { return uint64_t{1} << m; }

// Inclusive at both ends and driven by the enum order: a chip type inserted between first and last
// joins the range by itself. With values 3 to 5 the mask is 0x38; first above last gives an empty
// mask.
constexpr uint64_t Span(GNIC_CHIP_TYPE first, GNIC_CHIP_TYPE last) {
  uint64_t mask = 0;
  for (unsigned m = first; m <= last; ++m) mask |= uint64_t{1} << m;
  return mask;
}

// The initialisers below are positional: kind, register, value, second value, byte count, flags.
// The count is fixed at 2 because EPHY registers hold 16 bits.
constexpr PATCH_OP Ephy(USHORT reg, ULONG value, UCHAR flags = 0) { return {PatchEphy, reg, value, 0, 2, flags}; }
constexpr PATCH_OP Gphy(USHORT reg, ULONG value) { return {PatchGphy, reg, value, 0, 2, 0}; }
// The caller gives the width, since I/O records here carry one or four bytes; it has to agree with
// the size of the value.
constexpr PATCH_OP Io(USHORT reg, ULONG value, UCHAR count, UCHAR flags = 0) {
  return {PatchIo, reg, value, 0, count, flags};
}
// A two-byte value also covers the next address, low byte first: Cfg(0x7D, 0x073C, 2) puts 0x3C at
// 0x7D and 0x07 at 0x7E.
constexpr PATCH_OP Cfg(USHORT reg, ULONG value, UCHAR count, UCHAR flags = 0) {
  return {PatchCfg, reg, value, 0, count, flags};
}
constexpr PATCH_OP ClearThenEphy(USHORT reg, ULONG value) { return {PatchClearThenEphy, reg, value, 0, 2, 0}; }
constexpr PATCH_OP ReplaceToGphy(USHORT reg) { return {PatchReplaceEphyToGphy, reg, 0, 0, 0, 0}; }
// The old value comes first. Both are ULONG, so swapped arguments would compile without complaint.
constexpr PATCH_OP ReplaceValue(USHORT reg, ULONG oldValue, ULONG newValue) {
  return {PatchReplaceEphyValue, reg, oldValue, newValue, 2, 0};
}
// Here reg holds a byte position in the array, not a register number.
constexpr PATCH_OP BurnOver(USHORT reg, UCHAR value, UCHAR count) { return {PatchBurnOver, reg, value, 0, count, 0}; }

// Takes the array itself, never a pointer, or the sizeof division would give a wrong count.
// Designated initialisers must follow the member order of the row type, which is why OPS closes
// each row.
#define OPS(list) .ops = list, .opCount = sizeof(list) / sizeof(list[0])

// Shared by groups 7 and 8, so a change here moves both.
const uint64_t kF6ToF7A = Span(VXF6revA, VXF6revD) | Only(VXF7revA);

const PATCH_OP kG1[] = {Io(0xF8, 0x800E0064, 4)};
// The row's condition looks at register 0x03 too; change the two together.
const PATCH_OP kG2[] = {Ephy(0x03, 0x6599, PATCH_NO_CHECK)};
const PATCH_OP kG3[] = {Ephy(0x1E, 0x80EB), Ephy(0x19, 0xECB0)};
const PATCH_OP kG4[] = {Io(0xF7, 0x01, 1)};
// Data goes before the command that uses it. The low 12 bits of the command, 0x010, match the
// row's channelAddr, and the data matches channelValue, so an edit here must be repeated in the
// row.
const PATCH_OP kG5[] = {Io(REG_EXT_GMAC_DATA, 0xFE5B8080, 4, PATCH_NO_CHECK), Io(REG_EXT_GMAC_CMD, 0x8003F010, 4, PATCH_NO_CHECK)};
const PATCH_OP kG6[] = {Io(REG_EXT_GMAC_DATA, 0x10000000, 4, PATCH_NO_CHECK), Io(REG_EXT_GMAC_CMD, 0x8003F004, 4, PATCH_NO_CHECK)};
const PATCH_OP kG7[] = {Ephy(0x06, 0xAF35)};
const PATCH_OP kG8[] = {Cfg(0x08, 0x02, 1)};
const PATCH_OP kG9[] = {ReplaceToGphy(0x01)};
const PATCH_OP kG10[] = {Gphy(0x04, 0x01E1)};
const PATCH_OP kG11[] = {Ephy(0x05, 0x4000), Ephy(0x07, 0x8E00)};
// This value and the next are alternatives for the same address, chosen by two rows with opposite
// conditions; the write to 0x7D follows in either case.
const PATCH_OP kG12Aspm[] = {Cfg(0x74, 0x8241, 2)};
const PATCH_OP kG12NoAspm[] = {Cfg(0x74, 0x8CC1, 2)};
const PATCH_OP kG12[] = {Cfg(0x7D, 0x073C, 2)};
const PATCH_OP kG13[] = {Ephy(0x03, 0x05D9)};
// Group 15 adds EPHY records for these same registers further down the table, so these operations
// run before those records exist.
const PATCH_OP kG14[] = {ReplaceToGphy(0x01), ReplaceToGphy(0x03)};
const PATCH_OP kG15[] = {Ephy(0x01, 0x6FE5), Ephy(0x03, 0x07D9)};
// The replacement goes first, so that an old 0xECFA has become 0xECBA when the second operation
// makes its identical-record check; the append then serves streams without such a record. The two
// values differ only in bit 6, which goes from 1 to 0.
const PATCH_OP kG16[] = {ReplaceValue(0x19, 0xECFA, 0xECBA), Ephy(0x19, 0xECBA)};
// Kept apart from its neighbours so that this write alone can be left out; EfuseApplyModelFlags
// sets SkipWrGmacIoRegF4 for certain VXF7revC boards.
const PATCH_OP kG16F4[] = {Io(REG_EFUSE_SWITCH_F4, 0x08, 1)};
const PATCH_OP kG16F5[] = {Io(0xF5, 0x04, 1)};
// Same write as group 8 but unconditional. VXF7revA is in both groups, and the identical-record
// check keeps the second from repeating the first.
const PATCH_OP kG17[] = {Cfg(0x08, 0x02, 1)};
const PATCH_OP kG18[] = {Gphy(0x18, 0x0310), ClearThenEphy(0x05, 0x6000)};
// Three bytes from position 42 reach position 44, the row's reg2. Going from the 0xCE of the
// condition to 0x8E only clears bit 6, which suits an array whose blank bytes read 0xFF.
const PATCH_OP kG19[] = {BurnOver(42, 0x8E, 3)};
const PATCH_OP kG20[] = {Ephy(0x01, 0x6C7F), Ephy(0x02, 0x011F)};
// Register 0x03 gets 0x01B0 here or 0xC1B2 from the next list, never both, as the rows' conditions
// are opposites. Splitting the group into four lists keeps this choice between the first and last
// writes.
const PATCH_OP kG20Capa[] = {Ephy(0x03, 0x01B0), Cfg(0x70D, 0x64, 1)};
const PATCH_OP kG20NoCapa[] = {Ephy(0x03, 0xC1B2)};
const PATCH_OP kG20Rest[] = {Ephy(0x1A, 0x0546), Ephy(0x1C, 0x80C4), Ephy(0x1D, 0x78E4), Ephy(0x0A, 0x8100)};
const PATCH_OP kG21[] = {Io(REG_LED_DRIVE, 0x92, 1)};
const PATCH_OP kG22[] = {Cfg(0x08, 0x04, 1), Io(REG_RCR, 0x0E, 1), Cfg(0x7D, 0x3C, 1)};
const PATCH_OP kG23[] = {Io(REG_OCP_DATA, 0x800C0006, 4, PATCH_NO_CHECK), Io(REG_OCP_CMD, 0x8000F060, 4, PATCH_NO_CHECK)};
const PATCH_OP kG24[] = {Ephy(0x0C, 0x72E6), Ephy(0x0B, 0xB478)};
// REG_TWI_CMD takes 0x03 and then 0x01 as a sequence. With the check on, an earlier record holding
// one of these values could drop that step and leave the other alone.
const PATCH_OP kG25[] = {Io(REG_TWI_CMD, 0x03, 1, PATCH_NO_CHECK), Io(REG_TWI_CMD, 0x01, 1, PATCH_NO_CHECK),
                         Io(REG_GPHY_ACCESS, 0x800C0006, 4, PATCH_NO_CHECK)};
const PATCH_OP kG26[] = {Ephy(0x19, 0xFC50), Ephy(0x10, 0x0008)};
// The writes of groups 24 and 26 in one list; VXG7revE needs them apart because group 25 runs
// between them.
const PATCH_OP kG27[] = {Ephy(0x0C, 0x72E6), Ephy(0x0B, 0xB478), Ephy(0x19, 0xFC50), Ephy(0x10, 0x0008)};
const PATCH_OP kG28[] = {ClearThenEphy(0x00, 0xBA56), ClearThenEphy(0x03, 0x856A), ClearThenEphy(0x05, 0x6000),
                         ClearThenEphy(0x06, 0x9E24), ClearThenEphy(0x07, 0xCF40), ClearThenEphy(0x0A, 0x0780)};
const PATCH_OP kG29F1[] = {Io(REG_STRAP, 0x01, 1)};
// SetEFuseTableFromNic decodes a two-byte record at 0x02 as the DID item, and a later record
// overwrites an earlier one, so the appended value is the one the table ends up with.
const PATCH_OP kG29Did[] = {Cfg(0x02, 0xD002, 2, PATCH_NO_CHECK)};
const PATCH_OP kG29Rev[] = {Cfg(0x08, 0x05, 1)};
const PATCH_OP kG30[] = {Cfg(0x70D, 0x64, 1)};
const PATCH_OP kG31[] = {ClearThenEphy(0x00, 0xB966), ClearThenEphy(0x01, 0x713F), ClearThenEphy(0x03, 0xA56B),
                         ClearThenEphy(0x05, 0x6000), ClearThenEphy(0x06, 0xB235), ClearThenEphy(0x07, 0xAF40),
                         ClearThenEphy(0x0A, 0x0580), ClearThenEphy(0x19, 0xFD44), ClearThenEphy(0x1E, 0xD8EB)};
const PATCH_OP kG32[] = {Io(REG_STRAP, 0x01, 1), Cfg(0x08, 0x05, 1)};
const PATCH_OP kG33Capa[] = {Cfg(0x70D, 0x64, 1)};
const PATCH_OP kG33Aspm[] = {Cfg(0x74, 0x8241, 2)};
// Not part of the channel pair, so it keeps the identical-record check and has a row without a
// channel condition.
const PATCH_OP kG34[] = {Io(REG_OCP_DATA, 0xEE0C01E0, 4)};
const PATCH_OP kG34Channel[] = {Io(REG_EXT_GMAC_DATA, 0x00000000, 4, PATCH_NO_CHECK), Io(REG_EXT_GMAC_CMD, 0x8000F268, 4, PATCH_NO_CHECK)};
// In this and the next three lists the low 16 bits are the row's channelValue and the low bits of
// the upper half its channelAddr: 0x8001FFFC gives address 1, value 0xFFFC. Each needs its own row
// because a row holds one channel condition.
const PATCH_OP kG35F8n0[] = {Io(0xF8, 0x80007FFF, 4, PATCH_NO_CHECK)};
const PATCH_OP kG35F8n1[] = {Io(0xF8, 0x8001FFFC, 4, PATCH_NO_CHECK)};
const PATCH_OP kG35F8n2[] = {Io(0xF8, 0x8002FFFF, 4, PATCH_NO_CHECK)};
const PATCH_OP kG35F8n3[] = {Io(0xF8, 0x8003FFFF, 4, PATCH_NO_CHECK)};
const PATCH_OP kG35Ephy[] = {ClearThenEphy(0x0A, 0x00E8), ClearThenEphy(0x0B, 0x0511), Io(REG_STRAP, 0x00, 1)};
// The low 11 bits of the upper half match the row's channelAddr: 0xEE0C gives 0x60C, and in group
// 36 0xE33B gives 0x33B. The lower half is the channelValue.
const PATCH_OP kG35Ocp[] = {Io(REG_OCP_DATA, 0xEE0C03E0, 4, PATCH_NO_CHECK)};
const PATCH_OP kG35Channel[] = {Io(REG_EXT_GMAC_DATA, 0x00000000, 4, PATCH_NO_CHECK), Io(REG_EXT_GMAC_CMD, 0x8000F268, 4, PATCH_NO_CHECK)};
const PATCH_OP kG36[] = {Cfg(0x08, 0x06, 1)};
const PATCH_OP kG36Ocp[] = {Io(REG_OCP_DATA, 0xE33B0000, 4, PATCH_NO_CHECK)};

}  // namespace

// A model takes part in each row whose mask has its bit: VXF7revA, for one, matches groups 7, 8,
// 14, 15 and 17. Moving a row can therefore change the result for models it shares with others.
// Conditions belong to a single row, not to the group number, and every VXG9revB row sets intrbl.
const PATCH_GROUP_ROW kPatchGroups[] = {
    {.group = 1, .models = Only(VXF8), .condition = PatchIfDiffF864Pin, OPS(kG1)},
    {.group = 2, .models = Only(VXF8), .condition = PatchIfNoEphyRecord, .reg = 0x03, OPS(kG2)},
    {.group = 3, .models = Only(VXF8), OPS(kG3)},
    {.group = 4, .models = Only(VXF8), .condition = PatchIfDiffF864Pin, OPS(kG4)},
    {.group = 5, .models = Only(VXF8), .channelType = 4, .channelAddr = 0x10, .channelValue = 0xFE5B8080,
     .minRoom = 12, OPS(kG5)},
    {.group = 6, .models = Only(VXF8), .channelType = 4, .channelAddr = 0x04, .channelValue = 0x10000000,
     .minRoom = 12, OPS(kG6)},
    {.group = 7, .models = kF6ToF7A, OPS(kG7)},
    // Only while the stream makes the revision register read 3.
    {.group = 8, .models = kF6ToF7A, .condition = PatchIfCfgSupplies, .reg = 0x08, .value = 0x03, OPS(kG8)},
    {.group = 9, .models = Span(VXF6revA, VXF7revB), OPS(kG9)},
    {.group = 10, .models = Only(VXF6revB), .condition = PatchIfIcVersion, .value = 0x2480, OPS(kG10)},
    {.group = 11, .models = Span(VXF6revA, VXF6revB), OPS(kG11)},
    {.group = 12, .models = Span(VXF6revA, VXF8), .condition = PatchIfClrAspmPara, OPS(kG12Aspm)},
    {.group = 12, .models = Span(VXF6revA, VXF8), .condition = PatchIfNoClrAspmPara, OPS(kG12NoAspm)},
    {.group = 12, .models = Span(VXF6revA, VXF8), OPS(kG12)},
    {.group = 13, .models = Span(VXF7revB, VXF7revC), OPS(kG13)},
    {.group = 14, .models = Span(VXF6revA, VXF7revA), OPS(kG14)},
    {.group = 15, .models = Only(VXF6revC) | Only(VXF7revA), OPS(kG15)},
    {.group = 16, .models = Only(VXF7revC), OPS(kG16)},
    {.group = 16, .models = Only(VXF7revC), .condition = PatchIfNoSkipGmacIoF4, OPS(kG16F4)},
    {.group = 16, .models = Only(VXF7revC), OPS(kG16F5)},
    {.group = 17, .models = Span(VXF7revA, VXF7revC), OPS(kG17)},
    {.group = 18, .models = Only(VXF9revC), OPS(kG18)},
    {.group = 19, .models = Only(VXG6revB), .condition = PatchIfBytesRead, .reg = 42, .value = 0xCE, .reg2 = 44,
     OPS(kG19)},
    {.group = 20, .models = Only(VXG6revD), OPS(kG20)},
    {.group = 20, .models = Only(VXG6revD), .condition = PatchIfCapaPatch, OPS(kG20Capa)},
    {.group = 20, .models = Only(VXG6revD), .condition = PatchIfNoCapaPatch, OPS(kG20NoCapa)},
    {.group = 20, .models = Only(VXG6revD), OPS(kG20Rest)},
    {.group = 21, .models = Span(VXG6revA, VXG6revD), .condition = PatchIfLedDrvPatch, OPS(kG21)},
    {.group = 22, .models = Span(VXG7revA, VXG7revF), OPS(kG22)},
    {.group = 23, .models = Only(VXG7revA), .condition = PatchIfIoPairNotSupplied, .reg = REG_OCP_DATA, .value = 0x800C0006,
     .reg2 = REG_OCP_CMD, .value2 = 0x8000F060, .minRoom = 12, OPS(kG23)},
    {.group = 24, .models = Only(VXG7revE), OPS(kG24)},
    {.group = 25, .models = Only(VXG7revE), .condition = PatchIfIoNotSupplied, .reg = REG_GPHY_ACCESS, .value = 0x800C0006,
     OPS(kG25)},
    {.group = 26, .models = Only(VXG7revE), OPS(kG26)},
    {.group = 27, .models = Only(VXG7revF), OPS(kG27)},
    {.group = 28, .models = Only(VXG8), OPS(kG28)},
    {.group = 29, .models = Only(VXG8), .condition = PatchIfG8AsF9, OPS(kG29F1)},
    {.group = 29, .models = Only(VXG8), .condition = PatchIfF9DidMissing, .minRoom = 3, OPS(kG29Did)},
    {.group = 29, .models = Only(VXG8), .condition = PatchIfG8AsF9, OPS(kG29Rev)},
    {.group = 30, .models = Only(VXG8), .condition = PatchIfCapaPatch, OPS(kG30)},
    {.group = 31, .models = Only(VXG8revB), OPS(kG31)},
    {.group = 32, .models = Only(VXG8revB), .condition = PatchIfG8AsF9, OPS(kG32)},
    {.group = 33, .models = Only(VXG8revB), .condition = PatchIfCapaPatch, OPS(kG33Capa)},
    {.group = 33, .models = Only(VXG8revB), .condition = PatchIfClrAspmPara, OPS(kG33Aspm)},
    {.group = 34, .models = Only(VXG9revA), OPS(kG34)},
    {.group = 34, .models = Only(VXG9revA), .channelType = 1, .channelAddr = 0x268, .channelValue = 0,
     OPS(kG34Channel)},
    {.group = 35, .models = Only(VXG9revB), .channelType = 6, .channelAddr = 0, .channelValue = 0x7FFF,
     .intrbl = 1, OPS(kG35F8n0)},
    {.group = 35, .models = Only(VXG9revB), .channelType = 6, .channelAddr = 1, .channelValue = 0xFFFC,
     .intrbl = 1, OPS(kG35F8n1)},
    {.group = 35, .models = Only(VXG9revB), .channelType = 6, .channelAddr = 2, .channelValue = 0xFFFF,
     .intrbl = 1, OPS(kG35F8n2)},
    {.group = 35, .models = Only(VXG9revB), .channelType = 6, .channelAddr = 3, .channelValue = 0xFFFF,
     .intrbl = 1, OPS(kG35F8n3)},
    {.group = 35, .models = Only(VXG9revB), .intrbl = 1, OPS(kG35Ephy)},
    {.group = 35, .models = Only(VXG9revB), .channelType = 5, .channelAddr = 0x60C, .channelValue = 0x03E0,
     .intrbl = 1, OPS(kG35Ocp)},
    {.group = 35, .models = Only(VXG9revB), .channelType = 1, .channelAddr = 0x268, .channelValue = 0,
     .intrbl = 1, OPS(kG35Channel)},
    {.group = 36, .models = Only(VXG9revB), .condition = PatchIfG9AsG8, .intrbl = 1, OPS(kG36)},
    {.group = 36, .models = Only(VXG9revB), .condition = PatchIfG9AsG8, .channelType = 5, .channelAddr = 0x33B,
     .channelValue = 0, .intrbl = 1, OPS(kG36Ocp)},
};

// Computed beside the array because sizeof needs its full bound; added rows are counted
// automatically.
const unsigned kPatchGroupCount = sizeof(kPatchGroups) / sizeof(kPatchGroups[0]);
