// Reading a machine file into its configuration, with every check done
// before a board is built from it.
#include "sim/machine_file.h"

#include <nlohmann/json.hpp>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>

namespace sim {

namespace {

using nlohmann::json;

// Thrown inside this file only; ParseMachineFile turns it into the message.
struct LoadError {
  // Path of the offending value, such as devices[0].mac; empty when the top-level value itself is
  // at fault.
  std::string key;
  std::string message;
};

// Being noreturn lets functions such as EepromTypeOf end in a Fail call without a return value.
[[noreturn]] void Fail(const std::string& key, const std::string& message) { throw LoadError{key, message}; }

// The empty key stands for the top level, so its members are named "devices" and not ".devices".
std::string Join(const std::string& key, const std::string& name) { return key.empty() ? name : key + "." + name; }
std::string Index(const std::string& key, size_t i) { return key + "[" + std::to_string(i) + "]"; }

// digits is a minimum width filled with zeros; 0 means no padding. The longest result, 0x and 16
// digits, fits the buffer.
std::string Hex(uint64_t v, int digits = 0) {
  char buf[24];
  snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

// A number: a JSON integer or a string in hexadecimal (0x...) or decimal.
uint64_t Number(const json& v, const std::string& key, uint64_t max, uint64_t min = 0) {
  uint64_t n = 0;
  if (v.is_number_unsigned()) {
    n = v.get<uint64_t>();
  } else if (v.is_number_integer()) {
    // The JSON parser stores non-negative integers as unsigned, so a parsed integer that gets here
    // is negative and below every minimum.
    Fail(key, "out of range (at least " + std::to_string(min) + "): " + v.dump());
  } else if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    // A bare "0x" is too short to count as hexadecimal; it is then refused as a decimal with a
    // leading zero.
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    size_t start = hex ? 2 : 0;
    // "0" passes and "010" fails, so nobody can mistake the latter for octal 8.
    bool ok = s.size() > start && (hex || s.size() == 1 || s[0] != '0');  // no C octal
    uint64_t base = hex ? 16 : 10;
    for (size_t i = start; ok && i < s.size(); ++i) {
      char c = s[i];
      int d = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      // Tests for overflow before multiplying. In decimal, 1844674407370955161 may still take the
      // digit 5, which gives UINT64_MAX, but not 6. The d < 0 test has to come first, because a
      // negative d would turn into a huge value in the cast.
      if (d < 0 || n > (UINT64_MAX - static_cast<uint64_t>(d)) / base) {
        ok = false;
        break;
      }
      n = n * base + static_cast<uint64_t>(d);
    }
    if (!ok) Fail(key, "not a number: " + v.dump());
  } else {
    // Floating-point values end here too, so 3.0 is refused even though it is a whole number.
    Fail(key, "not a number: " + v.dump());
  }
  // The bounds are inclusive and apply alike to JSON integers and to strings.
  if (n > max || n < min) {
    Fail(key, "out of range (" + std::to_string(min) + " to " + Hex(max) + "): " + v.dump());
  }
  return n;
}

bool Bool(const json& v, const std::string& key) {
  if (!v.is_boolean()) Fail(key, "not true or false: " + v.dump());
  return v.get<bool>();
}

std::string String(const json& v, const std::string& key) {
  if (!v.is_string()) Fail(key, "not a string: " + v.dump());
  return v.get<std::string>();
}

// "00 11 22": hexadecimal pairs, blanks between them optional.
std::vector<uint8_t> Bytes(const json& v, const std::string& key, size_t count) {
  std::string s = String(v, key);
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    // The two digits of a pair must be adjacent: "001122" and "00 11 22" read the same, while "0
    // 0" or a single digit left at the end fails. After this check stoul always has two valid
    // digits.
    if (i + 1 >= s.size() || !isxdigit(static_cast<unsigned char>(s[i])) ||
        !isxdigit(static_cast<unsigned char>(s[i + 1]))) {
      Fail(key, "not a list of hexadecimal byte pairs: " + v.dump());
    }
    out.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  if (out.size() != count) Fail(key, "needs " + std::to_string(count) + " bytes: " + v.dump());
  return out;
}

// Absolute paths are kept as they are. A relative one is taken from baseDir, so "a.bin" with
// baseDir "boards" becomes "boards/a.bin".
std::string Path(const json& v, const std::string& key, const std::string& baseDir) {
  std::string p = String(v, key);
  if (p.empty()) Fail(key, "empty path");
  if (p[0] == '/' || baseDir.empty()) return p;
  return baseDir + "/" + p;
}

// Refusing unlisted keys turns a misspelt option into an error instead of a silently kept default.
// Returns v itself, so a caller can check and bind in one step.
const json& Object(const json& v, const std::string& key, std::initializer_list<const char*> allowed) {
  if (!v.is_object()) Fail(key, "not an object: " + v.dump());
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; });
    if (!known) Fail(Join(key, it.key()), "unknown key");
  }
  return v;
}

const json& Array(const json& v, const std::string& key) {
  if (!v.is_array()) Fail(key, "not an array: " + v.dump());
  return v;
}

// Calls fn with the value and its key path when the object has the key.
template <typename Fn>
void With(const json& obj, const std::string& key, const char* name, Fn fn) {
  auto it = obj.find(name);
  if (it != obj.end()) fn(*it, Join(key, name));
}

// Number checks the range before the cast, so nothing is cut off as long as max is at most 0xFF.
uint8_t Byte(const json& v, const std::string& key, uint64_t max = 0xFF, uint64_t min = 0) {
  return static_cast<uint8_t>(Number(v, key, max, min));
}
uint16_t Word(const json& v, const std::string& key) { return static_cast<uint16_t>(Number(v, key, 0xFFFF)); }

std::string Location(uint8_t bus, uint8_t dev, uint8_t fun) {
  char buf[16];
  snprintf(buf, sizeof buf, "%02X:%02X.%u", bus, dev, fun);
  return buf;
}

// Names are matched exactly, in lower case; any other string fails with the list of choices.
EepromType EepromTypeOf(const json& v, const std::string& key) {
  std::string s = String(v, key);
  if (s == "93c46") return EepromType::k93C46;
  if (s == "93c56") return EepromType::k93C56;
  if (s == "93c66") return EepromType::k93C66;
  if (s == "twi") return EepromType::kTwoWire;
  if (s == "none") return EepromType::kNone;
  Fail(key, "not one of 93c46, 93c56, 93c66, twi, none: " + v.dump());
}

TimerMode TimerModeOf(const json& v, const std::string& key) {
  std::string s = String(v, key);
  if (s == "running") return TimerMode::kRunning;
  if (s == "stopped") return TimerMode::kStopped;
  if (s == "zero") return TimerMode::kZero;
  Fail(key, "not one of running, stopped, zero: " + v.dump());
}

void ParseEeprom(const json& v, const std::string& key, const std::string& baseDir, EepromConfig* e) {
  Object(v, key, {"type", "file", "fail_words"});
  With(v, key, "type", [&](const json& x, const std::string& k) { e->type = EepromTypeOf(x, k); });
  With(v, key, "file", [&](const json& x, const std::string& k) { e->file = Path(x, k, baseDir); });
  // Read after "type" has been applied, because the type decides how many units exist. The order
  // of the keys in the JSON text does not matter; without "type" the value already in e->type
  // counts.
  size_t units = EepromUnits(e->type);
  With(v, key, "fail_words", [&](const json& x, const std::string& k) {
    const json& list = Array(x, k);
    for (size_t i = 0; i < list.size(); ++i) {
      // Must come before the Number call, where units - 1 would wrap round to a huge maximum. An
      // empty list is accepted even with type none.
      if (units == 0) Fail(Index(k, i), "there is no EEPROM (type none)");
      e->fail_words.push_back(static_cast<uint32_t>(Number(list[i], Index(k, i), units - 1)));
    }
  });
  if (e->type == EepromType::kNone && !e->file.empty()) Fail(Join(key, "file"), "there is no EEPROM (type none)");
}

void ParseEfuse(const json& v, const std::string& key, const std::string& baseDir, EfuseConfig* e) {
  Object(v, key, {"file", "fail_burns", "weak_bits", "flag_stuck"});
  With(v, key, "file", [&](const json& x, const std::string& k) { e->file = Path(x, k, baseDir); });
  With(v, key, "fail_burns", [&](const json& x, const std::string& k) {
    const json& list = Array(x, k);
    for (size_t i = 0; i < list.size(); ++i) {
      std::string ik = Index(k, i);
      const json& item = Object(list[i], ik, {"pos", "times", "keep", "blow"});
      EfuseFailBurnConfig burn;
      // Needed before item["pos"] below: on a const object, operator[] requires the key to exist.
      if (!item.contains("pos")) Fail(Join(ik, "pos"), "missing");
      burn.pos = Byte(item["pos"], Join(ik, "pos"), kEfuseBytes - 1);
      // An entry without "times" fails one burn; keep and blow hold their struct defaults unless
      // given.
      burn.times = 1;
      With(item, ik, "times", [&](const json& t, const std::string& tk) {
        burn.times = static_cast<uint32_t>(Number(t, tk, 0xFFFFFFFF));
      });
      With(item, ik, "keep", [&](const json& t, const std::string& tk) { burn.keep = Byte(t, tk); });
      With(item, ik, "blow", [&](const json& t, const std::string& tk) { burn.blow = Byte(t, tk); });
      e->fail_burns.push_back(burn);
    }
  });
  With(v, key, "weak_bits", [&](const json& x, const std::string& k) {
    // The keys are eFuse positions and not fixed names, so Object and its list of allowed keys
    // cannot be used here.
    if (!x.is_object()) Fail(k, "not an object: " + x.dump());
    for (auto it = x.begin(); it != x.end(); ++it) {
      std::string ik = Join(k, it.key());
      // Wrapping the key in a json string lets Number parse it, so "16" and "0x10" name the same
      // position. If both appear, the one visited last sets the value.
      uint8_t pos = Byte(json(it.key()), ik, kEfuseBytes - 1);
      e->weak_bits[pos] = Byte(it.value(), ik);
    }
  });
  With(v, key, "flag_stuck", [&](const json& x, const std::string& k) { e->flag_stuck = Bool(x, k); });
}

void ParseFlash(const json& v, const std::string& key, const std::string& baseDir, FlashConfig* f) {
  Object(v, key, {"jedec", "file", "busy_stuck"});
  With(v, key, "jedec", [&](const json& x, const std::string& k) {
    std::vector<uint8_t> id = Bytes(x, k, 3);
    std::copy(id.begin(), id.end(), f->jedec.begin());
    // An unknown capacity code is refused here, since no size can be derived from it. The ID is
    // already copied by then, but the exception discards the whole configuration.
    if (FlashBytesFromJedec(f->jedec) == 0) Fail(k, "capacity code not known: " + x.dump());
  });
  With(v, key, "file", [&](const json& x, const std::string& k) { f->file = Path(x, k, baseDir); });
  With(v, key, "busy_stuck", [&](const json& x, const std::string& k) { f->busy_stuck = Bool(x, k); });
}

void ParseMgmt(const json& v, const std::string& key, MgmtConfig* m) {
  Object(v, key, {"running", "boots"});
  With(v, key, "running", [&](const json& x, const std::string& k) { m->running = Bool(x, k); });
  With(v, key, "boots", [&](const json& x, const std::string& k) { m->boots = Bool(x, k); });
}

constexpr std::initializer_list<const char*> kPlainKeys = {"bus", "dev", "fun", "class", "vendor_id", "device_id",
                                                           "revision"};
// Object refuses a key that is not listed here before any With call can read it, so a new
// controller option must be added to this list as well. It contains every key of kPlainKeys.
constexpr std::initializer_list<const char*> kControllerKeys = {
    "bus",     "dev",    "fun",  "model",  "revision",       "vendor_id", "device_id", "io_base",
    "irq",     "config1", "strap_f9", "strap_g8", "mac",     "timer",     "phy_regs_equal",
    "vpd_stuck", "eeprom", "efuse", "flash",  "mgmt",          "tcr",       "class"};

// controllerIndex counts the devices with a model before this one; it picks
// the defaults that must differ between controllers.
void ParseDevice(const json& v, const std::string& key, const std::string& baseDir, size_t controllerIndex,
                 DeviceConfig* d, std::vector<bool>* ioGiven) {
  // The branch for devices without a model iterates over the keys without calling Object, so the
  // type is checked here for both branches.
  if (!v.is_object()) Fail(key, "not an object: " + v.dump());
  d->key = key;
  if (v.contains("model")) {
    Object(v, key, kControllerKeys);
    std::string name = String(v["model"], Join(key, "model"));
    // From here on a null model means a plain device, and later steps such as AssignIoRanges rely
    // on that.
    d->model = FindModel(name);
    if (!d->model) Fail(Join(key, "model"), "unknown model \"" + name + "\"");
  } else {
    for (auto it = v.begin(); it != v.end(); ++it) {
      bool plain = std::any_of(kPlainKeys.begin(), kPlainKeys.end(), [&](const char* a) { return it.key() == a; });
      bool ctl = std::any_of(kControllerKeys.begin(), kControllerKeys.end(),
                             [&](const char* a) { return it.key() == a; });
      // A key that exists for controllers gets its own message, which hints that "model" was left
      // out.
      if (!plain) Fail(Join(key, it.key()), ctl ? "only a device with a model has this key" : "unknown key");
    }
    if (!v.contains("class")) Fail(key, "a device without \"model\" needs \"class\"");
  }
  if (!v.contains("dev")) Fail(Join(key, "dev"), "missing");
  With(v, key, "bus", [&](const json& x, const std::string& k) { d->bus = Byte(x, k); });
  With(v, key, "dev", [&](const json& x, const std::string& k) { d->dev = Byte(x, k, 31); });
  With(v, key, "fun", [&](const json& x, const std::string& k) { d->fun = Byte(x, k, 7); });
  // These defaults depend on the model and must be set before the With calls below, which
  // overwrite them with values from the file.
  d->class_code = d->model ? 0x020000 : 0;
  d->device_id = d->model ? d->model->default_device_id : 0x0001;
  d->revision = d->model ? 0x08 : 0x00;
  With(v, key, "class", [&](const json& x, const std::string& k) {
    d->class_code = static_cast<uint32_t>(Number(x, k, 0xFFFFFF));
  });
  With(v, key, "vendor_id", [&](const json& x, const std::string& k) { d->vendor_id = Word(x, k); });
  With(v, key, "device_id", [&](const json& x, const std::string& k) { d->device_id = Word(x, k); });
  With(v, key, "revision", [&](const json& x, const std::string& k) { d->revision = Byte(x, k); });
  // Copied after the overrides, so the subsystem IDs follow a vendor_id or device_id given in the
  // file.
  d->subsystem_vendor_id = d->vendor_id;
  d->subsystem_id = d->device_id;
  // One entry per device, plain ones included and before the early return, so that ioGiven[i]
  // belongs to devices[i] in AssignIoRanges.
  ioGiven->push_back(false);
  if (!d->model) return;

  static const uint8_t kIrqs[] = {11, 10, 5, 9, 3, 4, 7, 15};
  uint32_t n = static_cast<uint32_t>(controllerIndex);
  // The elements are single bytes, so sizeof gives their count, 8. The ninth controller gets IRQ
  // 11 again.
  d->irq = kIrqs[n % sizeof kIrqs];
  // Each controller gets its own 64 KiB step: the second one has 0xF7010000 here and 0xF7014000
  // for mem_bar3. After 256 controllers the addresses repeat.
  d->mem_bar2 = 0xF7000000u + (n % 256) * 0x10000u;
  d->mem_bar3 = 0xF7004000u + (n % 256) * 0x10000u;
  // 0x02 in the first byte marks a locally administered unicast address. The first controller gets
  // 02:00:00:00:00:01, the second ends in 02.
  d->mac = {0x02, 0x00, 0x00, 0x00, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n + 1)};
  d->tcr = d->model->tcr | 0x00000700;  // version bits plus the usual DMA burst default
  With(v, key, "tcr", [&](const json& x, const std::string& k) { d->tcr = static_cast<uint32_t>(Number(x, k, 0xFFFFFFFF)); });
  With(v, key, "io_base", [&](const json& x, const std::string& k) {
    // The upper bound keeps the whole 256-byte block inside the 16-bit port space; the lower one
    // rules out base 0.
    uint64_t base = Number(x, k, 0xFF00, 0x100);
    // Aligned bases mean two blocks are either identical or disjoint, which AssignIoRanges relies
    // on when it compares bases only.
    if (base & 0xFF) Fail(k, "not a multiple of 0x100: " + x.dump());
    if (base == 0x0C00) Fail(k, "0x0C00-0x0CFF holds the configuration ports 0xCF8-0xCFF");
    d->io_base = static_cast<uint16_t>(base);
    // back() is the entry pushed for this device above; it keeps AssignIoRanges from choosing
    // another base.
    ioGiven->back() = true;
  });
  With(v, key, "irq", [&](const json& x, const std::string& k) { d->irq = Byte(x, k); });
  With(v, key, "config1", [&](const json& x, const std::string& k) { d->config1 = Byte(x, k); });
  With(v, key, "strap_f9", [&](const json& x, const std::string& k) { d->strap_f9 = Bool(x, k); });
  With(v, key, "strap_g8", [&](const json& x, const std::string& k) { d->strap_g8 = Bool(x, k); });
  With(v, key, "mac", [&](const json& x, const std::string& k) {
    std::vector<uint8_t> mac = Bytes(x, k, 6);
    std::copy(mac.begin(), mac.end(), d->mac.begin());
  });
  With(v, key, "timer", [&](const json& x, const std::string& k) { d->timer = TimerModeOf(x, k); });
  With(v, key, "phy_regs_equal", [&](const json& x, const std::string& k) { d->phy_regs_equal = Bool(x, k); });
  With(v, key, "vpd_stuck", [&](const json& x, const std::string& k) { d->vpd_stuck = Bool(x, k); });
  With(v, key, "eeprom", [&](const json& x, const std::string& k) { ParseEeprom(x, k, baseDir, &d->eeprom); });
  // A part section on a model that lacks the part is kept and left without
  // effect: the same board file may describe several board variants.
  With(v, key, "efuse", [&](const json& x, const std::string& k) { ParseEfuse(x, k, baseDir, &d->efuse); });
  With(v, key, "flash", [&](const json& x, const std::string& k) { ParseFlash(x, k, baseDir, &d->flash); });
  With(v, key, "mgmt", [&](const json& x, const std::string& k) { ParseMgmt(x, k, &d->mgmt); });
}

void ParseBridge(const json& v, const std::string& key, BridgeConfig* b) {
  Object(v, key, {"dev", "fun", "secondary", "subordinate"});
  // All three are checked up front because the v["..."] reads below require the keys to exist.
  for (const char* need : {"dev", "secondary", "subordinate"}) {
    if (!v.contains(need)) Fail(Join(key, need), "missing");
  }
  b->dev = Byte(v["dev"], Join(key, "dev"), 31);
  With(v, key, "fun", [&](const json& x, const std::string& k) { b->fun = Byte(x, k, 7); });
  b->secondary = Byte(v["secondary"], Join(key, "secondary"), 0xFF, 1);
  // The secondary bus is the minimum, so it has to be parsed first. With secondary 3, a
  // subordinate of 2 is refused and 3 is accepted.
  b->subordinate = Byte(v["subordinate"], Join(key, "subordinate"), 0xFF, b->secondary);
}

// Locations unique, function 0 of every multi-function device present.
void CheckLocations(const MachineConfig& m) {
  struct Entry {
    uint8_t bus, dev, fun;
    std::string key;
  };
  std::vector<Entry> all;
  for (size_t i = 0; i < m.bridges.size(); ++i) {
    // Bridges have no bus setting and are all placed on bus 0, where they can clash with devices
    // listed there.
    all.push_back({0, m.bridges[i].dev, m.bridges[i].fun, Index("bridges", i)});
  }
  for (const DeviceConfig& d : m.devices) all.push_back({d.bus, d.dev, d.fun, d.key});
  for (size_t i = 0; i < all.size(); ++i) {
    // Comparing only with earlier entries tests each pair once and puts the blame on the later
    // entry. Bridges come first in the list, so in a clash between the two kinds the device is
    // reported.
    for (size_t j = 0; j < i; ++j) {
      if (all[i].bus == all[j].bus && all[i].dev == all[j].dev && all[i].fun == all[j].fun) {
        Fail(all[i].key, "PCI location " + Location(all[i].bus, all[i].dev, all[i].fun) + " is taken by " +
                             all[j].key);
      }
    }
  }
  for (const Entry& e : all) {
    if (e.fun == 0) continue;
    bool has0 = std::any_of(all.begin(), all.end(),
                            [&](const Entry& o) { return o.bus == e.bus && o.dev == e.dev && o.fun == 0; });
    if (!has0) {
      // Location gives text like "00:1F.0"; its first five characters are the bus and device
      // without the function.
      Fail(e.key, "function " + std::to_string(e.fun) + " of multi-function device " +
                      Location(e.bus, e.dev, 0).substr(0, 5) + " is listed without its function 0");
    }
  }
}

// Explicit I/O ranges must not overlap; the others get free 256-byte blocks
// from 0xE000 upward, then from 0x1000.
void AssignIoRanges(MachineConfig* m, const std::vector<bool>& ioGiven) {
  // These pointers into m->devices stay valid because the vector is not resized in this function.
  std::vector<const DeviceConfig*> placed;
  for (size_t i = 0; i < m->devices.size(); ++i) {
    const DeviceConfig& d = m->devices[i];
    if (!d.model || !ioGiven[i]) continue;
    for (const DeviceConfig* o : placed) {
      // Equal bases are the only possible overlap, since ParseDevice accepts nothing but multiples
      // of 0x100.
      if (o->io_base == d.io_base) {
        Fail(Join(d.key, "io_base"), Hex(d.io_base, 4) + "-" + Hex(d.io_base + 0xFFu, 4) + " overlaps " + o->key);
      }
    }
    placed.push_back(&d);
  }
  auto used = [&](uint32_t base) {
    return base == 0x0C00 ||
           std::any_of(placed.begin(), placed.end(), [&](const DeviceConfig* o) { return o->io_base == base; });
  };
  // A second pass, so that every explicit base is already in placed. In a single pass an automatic
  // block could take a base that a device further down the list asks for.
  for (size_t i = 0; i < m->devices.size(); ++i) {
    DeviceConfig& d = m->devices[i];
    if (!d.model || ioGiven[i]) continue;
    uint32_t base = 0xE000;
    while (used(base)) {
      base += 0x100;
      // With 0xE000 and 0xE100 taken, the search gives 0xE200. Past 0xFF00 it goes on at 0x1000,
      // and coming back to 0xE000 means every candidate was in use. Bases below 0x1000 are never
      // handed out automatically.
      if (base > 0xFF00) base = 0x1000;
      if (base == 0xE000) Fail(Join(d.key, "io_base"), "no free I/O range left");
    }
    d.io_base = static_cast<uint16_t>(base);
    // Recorded at once, so the next device without a base does not get the same block.
    placed.push_back(&d);
  }
}

void Parse(const json& top, const std::string& baseDir, MachineConfig* m) {
  // The empty key makes an error about the whole document appear without a key path.
  Object(top, "", {"port_access_ns", "start_time", "power_cut_after", "signal_after", "signal", "bridges", "devices",
                   "stats"});
  With(top, "", "port_access_ns", [&](const json& x, const std::string& k) { m->port_access_ns = Number(x, k, 1000000, 1); });
  With(top, "", "start_time", [&](const json& x, const std::string& k) { m->start_time = Number(x, k, 0xFFFFFFFFFFull); });
  With(top, "", "power_cut_after", [&](const json& x, const std::string& k) {
    m->power_cut_after = Number(x, k, 0x7FFFFFFFFFFFFFFFull);
  });
  With(top, "", "signal_after", [&](const json& x, const std::string& k) {
    m->signal_after = Number(x, k, 0x7FFFFFFFFFFFFFFFull);
  });
  // Names must match exactly, in capitals and with the SIG prefix; what is stored is the number
  // from the host's signal.h.
  With(top, "", "signal", [&](const json& x, const std::string& k) {
    std::string s = String(x, k);
    if (s == "SIGINT") {
      m->signal = SIGINT;
    } else if (s == "SIGTERM") {
      m->signal = SIGTERM;
    } else if (s == "SIGHUP") {
      m->signal = SIGHUP;
    } else if (s == "SIGKILL") {
      m->signal = SIGKILL;
    } else {
      Fail(k, "not one of SIGINT, SIGTERM, SIGHUP, SIGKILL: " + x.dump());
    }
  });
  With(top, "", "stats", [&](const json& x, const std::string& k) { m->stats = Path(x, k, baseDir); });
  With(top, "", "bridges", [&](const json& x, const std::string& k) {
    const json& list = Array(x, k);
    for (size_t i = 0; i < list.size(); ++i) {
      // The entry is created first and filled in place. The pointer from back() is used only until
      // the next emplace_back, which may move the elements.
      m->bridges.emplace_back();
      ParseBridge(list[i], Index(k, i), &m->bridges.back());
    }
  });
  // Declared outside the lambda because AssignIoRanges needs it after the devices are read; it
  // stays empty when "devices" is absent.
  std::vector<bool> ioGiven;
  With(top, "", "devices", [&](const json& x, const std::string& k) {
    const json& list = Array(x, k);
    // Counts controllers only, so adding a plain device to the list does not shift the default
    // IRQ, memory addresses or MAC of the controllers after it.
    size_t controllers = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      m->devices.emplace_back();
      ParseDevice(list[i], Index(k, i), baseDir, controllers, &m->devices.back(), &ioGiven);
      if (m->devices.back().model) ++controllers;
    }
  });
  // Both checks wait until all lists are read, because they compare entries with one another,
  // bridges with devices included.
  CheckLocations(*m);
  AssignIoRanges(m, ioGiven);
}

// A machine file is a few levels deep; a document nested far deeper is no
// machine file, and parsing it would only exhaust the stack.
const int kMaxNesting = 64;

// Scans the raw text without building anything and without recursion. Brackets inside strings do
// not count: {"a": "[["} has depth 1.
int NestingDepth(const std::string& text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string early.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // Stops at the first bracket beyond the limit; the caller only needs to know that it was
      // exceeded.
      if (deepest > kMaxNesting) return deepest;
    } else if (c == ']' || c == '}') {
      // May go below zero on an unmatched closing bracket; json::parse then reports that text as
      // malformed.
      --depth;
    }
  }
  return deepest;
}

}  // namespace

bool ParseMachineFile(const std::string& text, const std::string& baseDir, const std::string& displayName,
                      MachineConfig* out, std::string* error) {
  // Has to run before json::parse, which is the step the nesting limit protects.
  if (NestingDepth(text) > kMaxNesting) {
    *error = displayName + ": malformed JSON: nested deeper than " + std::to_string(kMaxNesting) + " levels";
    return false;
  }
  json top;
  try {
    top = json::parse(text);
  } catch (const json::exception& e) {
    // Syntax errors, and numbers no JSON value can hold (1e400).
    *error = displayName + ": malformed JSON: " + e.what();
    return false;
  }
  // Everything is read into a local configuration and moved to *out only at the end, so a failure
  // leaves the caller's object untouched. *error is written on failure only.
  MachineConfig m;
  m.display_name = displayName;
  try {
    Parse(top, baseDir, &m);
  } catch (const LoadError& e) {
    *error = displayName + ": " + (e.key.empty() ? "" : e.key + ": ") + e.message;
    return false;
  }
  *out = std::move(m);
  return true;
}

}  // namespace sim
