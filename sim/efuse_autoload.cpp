// Walking the eFuse record stream and performing its register writes.
#include "sim/efuse_autoload.h"

#include <algorithm>

#include "sim/regs.h"

namespace sim {

namespace {

// Turns a stream of variable-length records into calls on an AutoloadSink. Decode classifies each
// header byte for the given generation; WalkEfuseRecords then works out the record's length from
// that header, checks that it fits the array, reports it through Record and only then performs its
// writes. ApplyEfuseAutoload strings one or two such walks together over the same bytes and sink.
// Nothing is remembered between records except the position, so the order of the walks and records
// alone decides which write to a register comes last.
enum class Kind {
  End,
  Unknown,
  Gphy,
  Ephy,
  EmacConfig,    // gen 1-2: 12-bit configuration address of function 0
  GmacIdr,       // gen 1-2: ID register bytes
  GmacConfig,    // gen 1-2: Config0-Config5
  GmacIo,        // gen 1-2: I/O registers
  GmacIoV3,      // gen 3: I/O registers
  BarMaskV3,     // gen 3: skipped
  EmacConfigV3,  // gen 3: configuration of function n
  Func0Short,    // gen 3: function 0, 1 or 2 bytes
  Func0Long,     // gen 3: function 0, 3 or 4 bytes
  SwDefinedV3,   // gen 3: skipped
};

// Both are byte positions in the same array as the main stream; an array of 192 bytes or fewer
// gives an internal walk that does nothing.
constexpr unsigned kInternalStart = 192;
constexpr unsigned kInternalLimit = 255;

// The end marker is tested first because 0xFF would otherwise match the ID register range in
// generations 1 and 2.
Kind Decode(unsigned generation, uint8_t b) {
  if (b == 0xFF && generation >= 1 && generation <= 3) return Kind::End;
  switch (generation) {
    case 1:
      if (b < 0x20) return Kind::Gphy;
      if (b < 0x40) return Kind::Ephy;
      if (b < 0x80) return Kind::EmacConfig;
      if (b >= 0xC0) return Kind::GmacIdr;
      if (b >= 0xA0) return Kind::GmacConfig;
      // Only 0x9C-0x9F are left for I/O here; 0x80-0x9B fall through to Unknown.
      if ((b & 0xFC) == 0x9C) return Kind::GmacIo;
      return Kind::Unknown;
    case 2:
      if (b >= 0xC0) return Kind::GmacIdr;
      if (b >= 0xA0) return Kind::Ephy;
      if (b >= 0x80) return Kind::Gphy;
      if (b >= 0x40) return Kind::EmacConfig;
      if (b >= 0x20) return Kind::GmacConfig;
      if ((b & 0xFC) == 0x1C) return Kind::GmacIo;
      return Kind::Unknown;
    case 3:
      switch (b >> 5) {
        case 4: return Kind::Gphy;
        case 5: return Kind::Ephy;
        case 1: return Kind::EmacConfigV3;
        case 2: return Kind::Func0Short;
        case 3: return Kind::Func0Long;
        case 6: return Kind::SwDefinedV3;
        case 7: return Kind::Unknown;
        default: break;  // 000xxxxx
      }
      // Bits 3 and 4 split the 000xxxxx group, so 0x00-0x07 and 0x10-0x17 stay unknown.
      if ((b & 0xF8) == 0x18) return Kind::GmacIoV3;
      if ((b & 0xF8) == 0x08) return Kind::BarMaskV3;
      return Kind::Unknown;
    default:
      return Kind::Unknown;
  }
}

// Byte count of a 2-bit count field where 0 stands for 4.
unsigned Count4(uint8_t field) { return (field & 3) ? (field & 3) : 4; }

struct GmacConfigRun {
  bool valid = false;
  unsigned first = 0;  // first register
  unsigned data = 0;   // data bytes in the record
};

GmacConfigRun DecodeGmacConfig(uint8_t header) {
  unsigned incNum = header & 7;
  unsigned cfgFrom = (header >> 3) & 3;
  // Origin 0 starts at 0x54 and origins 1-3 at 0x51-0x53. Header 0x2A has count field 2 and origin
  // 1, so it names three bytes from 0x51.
  static constexpr unsigned kFirst[4] = {0x54, 0x51, 0x52, 0x53};
  if (incNum <= 5) return {true, kFirst[cfgFrom], incNum + 1};
  // The two top counts reach Config4 and Config5 from the first two origins.
  if (cfgFrom == 1) return {true, 0x55, incNum - 5};
  if (cfgFrom == 2) return {true, 0x56, incNum - 5};
  // Origins 0 and 3 have no meaning for counts 6 and 7, and without a length the walk cannot step
  // on.
  return {};
}

}  // namespace

AutoloadWalk WalkEfuseRecords(std::span<const uint8_t> bytes, unsigned generation, unsigned start,
                              unsigned limit, AutoloadSink& sink) {
  const size_t size = bytes.size();
  unsigned pos = start;
  // The limit binds header positions only; a record's data may lie beyond it, up to the end of the
  // array.
  while (pos <= limit && pos < size) {
    const uint8_t b0 = bytes[pos];
    const Kind kind = Decode(generation, b0);
    if (kind == Kind::End) return {AutoloadEnd::Marker, pos};

    unsigned length = 1;
    GmacConfigRun run;
    switch (kind) {
      case Kind::End:
      case Kind::Unknown: length = 1; break;
      case Kind::Gphy:
      case Kind::Ephy: length = 3; break;
      case Kind::EmacConfig:
        // Bits 4-5 hold the count: 0x50 means one data byte and length 3, 0x40 means four and
        // length 6.
        length = 2 + Count4(static_cast<uint8_t>(b0 >> 4));
        break;
      case Kind::GmacIo: length = 2 + Count4(b0); break;
      case Kind::GmacIdr: {
        unsigned present = 0;
        // A clear bit marks a byte as present, so 0xC0 carries all six and is 7 bytes long.
        for (unsigned k = 0; k < 6; ++k) present += !(b0 & (1u << k));
        length = 1 + present;
        break;
      }
      case Kind::GmacConfig:
        run = DecodeGmacConfig(b0);
        if (!run.valid) return {AutoloadEnd::InvalidRecord, pos};
        length = 1 + run.data;
        break;
      case Kind::GmacIoV3:
      // Here a count field of 0 means one data byte, unlike in Count4.
      case Kind::EmacConfigV3: length = 3 + (b0 & 3); break;
      case Kind::Func0Short: length = (b0 & 0x10) ? 4 : 3; break;
      case Kind::Func0Long: length = (b0 & 0x10) ? 6 : 5; break;
      case Kind::BarMaskV3:
      case Kind::SwDefinedV3: length = 6; break;
    }
    // Checked before Record and the writes, so a cut-off record has no partial effect.
    if (pos + length > size) return {AutoloadEnd::Truncated, pos};
    sink.Record(pos, length);

    const uint8_t* r = bytes.data() + pos;
    switch (kind) {
      case Kind::Gphy:
        sink.WriteGphy(b0 & 0x1F, static_cast<uint16_t>(r[1] | r[2] << 8));
        break;
      case Kind::Ephy:
        sink.WriteEphy(b0 & 0x1F, static_cast<uint16_t>(r[1] | r[2] << 8));
        break;
      case Kind::EmacConfig:
        sink.WriteConfig(0, (b0 & 0x0Fu) << 8 | r[1], r + 2, length - 2);
        break;
      case Kind::GmacIo:
      case Kind::GmacIoV3:
        sink.WriteIo(r[1], r + 2, length - 2);
        break;
      case Kind::EmacConfigV3:
        // Header 0x2D selects function 3 and two data bytes.
        sink.WriteConfig((b0 >> 2) & 7, r[1], r + 2, length - 2);
        break;
      case Kind::Func0Short:
      case Kind::Func0Long:
        sink.WriteConfig(0, (b0 & 0x0Fu) << 8 | r[1], r + 2, length - 2);
        break;
      case Kind::GmacIdr: {
        const uint8_t* data = r + 1;
        for (unsigned k = 0; k < 6; ++k) {
          // Present bytes are packed, so the pointer moves only for them: 0xFA sends r[1] to ID
          // byte 0 and r[2] to ID byte 2.
          if (!(b0 & (1u << k))) sink.WriteIdr(k, *data++);
        }
        break;
      }
      case Kind::GmacConfig: {
        // The configuration load path reaches Config0-Config5 only; counts
        // that run past Config5 load nothing beyond it.
        unsigned n = std::min(run.data, REG_CONFIG5 + 1 - run.first);
        sink.WriteIo(run.first, r + 1, n);
        break;
      }
      case Kind::End:
      case Kind::Unknown:
      case Kind::BarMaskV3:
      case Kind::SwDefinedV3:
        break;
    }
    // Uses the full record length, even where a Config run was written only in part.
    pos += length;
  }
  return {AutoloadEnd::Limit, pos};
}

AutoloadWalk ApplyEfuseAutoload(std::span<const uint8_t> bytes, const EfuseAutoloadLayout& layout,
                                AutoloadSink& sink) {
  // How this walk ended is dropped; the main stream runs regardless.
  if (layout.internalBlock) WalkEfuseRecords(bytes, layout.generation, kInternalStart, kInternalLimit, sink);
  return WalkEfuseRecords(bytes, layout.generation, layout.skipBytes, layout.limit, sink);
}

}  // namespace sim
