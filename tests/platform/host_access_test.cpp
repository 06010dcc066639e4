// The checks --programmer internal makes before it touches anything, run on
// fake process states and fake lockdown files.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend.h"
#include "platform/host_access.h"
#include "support/temp_dir.h"

namespace {

uint64_t Caps(std::initializer_list<int> bits) {
  uint64_t v = 0;
  // The shift is done in 64 bits, since shifting a plain int by a high capability number would be
  // undefined.
  for (int b : bits) v |= uint64_t{1} << b;
  return v;
}

// The rows show that privileges add up: one capability still leaves the other two to be named, and
// all three together stand in for root. An active lockdown mode refuses even root with a full
// capability mask.
TEST(HostAccess, RefusalsNameWhatIsMissingAndHowToGetIt) {
  struct Case {
    const char* name;
    HostAccessFacts facts;
    std::vector<std::string> mentions;  // empty: no refusal
  } cases[] = {
      {"not x86 Linux", {false, true, 0, ""}, {"not Linux on x86", "--programmer sim:FILE"}},
      {"no privileges", {true, false, 0, ""},
       {"not running as root", "CAP_SYS_RAWIO, CAP_SYS_ADMIN, CAP_DAC_OVERRIDE", "sudo", "setcap"}},
      {"port capability only", {true, false, Caps({kCapSysRawio}), ""}, {"CAP_SYS_ADMIN, CAP_DAC_OVERRIDE"}},
      {"all three capabilities", {true, false, Caps({kCapSysRawio, kCapSysAdmin, kCapDacOverride}), ""}, {}},
      {"root", {true, true, 0, "[none] integrity confidentiality\n"}, {}},
      {"lockdown integrity", {true, true, ~uint64_t{0}, "none [integrity] confidentiality\n"},
       {"lockdown (mode integrity)", "even to root", "Secure Boot"}},
      {"lockdown confidentiality", {true, true, 0, "none integrity [confidentiality]\n"},
       {"lockdown (mode confidentiality)"}},
  };
  for (const Case& c : cases) {
    std::string refusal = InternalAccessRefusal(c.facts);
    // Comparing the two empty() results catches both an unexpected refusal and a missing one; the
    // loop below does nothing for a row without mentions.
    EXPECT_EQ(refusal.empty(), c.mentions.empty()) << c.name << ": " << refusal;
    for (const std::string& m : c.mentions) EXPECT_NE(refusal.find(m), std::string::npos) << c.name << ": " << refusal;
  }
}

TEST(HostAccess, FactsComeFromTheStatusAndLockdownFiles) {
  testsupport::TempDir dir;
  std::string status = dir.Write("status", "Name:\tethburn\nCapInh:\t0000000000000000\nCapEff:\t0000000000220002\n");
  std::string lockdown = dir.Write("lockdown", "none [integrity] confidentiality\n");
  HostAccessFacts facts = ReadHostAccessFacts(status, lockdown);
  // The mask 0x220002 has bits 1, 17 and 21 set, the three capabilities named here. The CapInh
  // line of zeros comes first, so reading the wrong line would show.
  EXPECT_EQ(facts.capEffective, Caps({kCapDacOverride, kCapSysRawio, kCapSysAdmin}));
  EXPECT_EQ(ActiveLockdownMode(facts.lockdown), "integrity");
  // Unreadable files must not grant anything: the capability mask falls back to zero.
  HostAccessFacts none = ReadHostAccessFacts(dir.Path("absent"), dir.Path("absent"));
  EXPECT_EQ(none.capEffective, 0u);
  EXPECT_EQ(ActiveLockdownMode(none.lockdown), "none");  // a kernel without the lockdown module
}

TEST(HostAccess, TheInternalProgrammerRefusesInLockdownBeforeAnyPortAccess) {
  testsupport::TempDir sysfs;
  sysfs.Write("kernel/security/lockdown", "none [integrity] confidentiality\n");
  InternalOptions options;
  // The lockdown file is fake here, but the process's privileges and platform are the real ones.
  // Which refusal comes out therefore depends on where the test runs, and the check below accepts
  // three.
  options.sysfsRoot = sysfs.path();
  testing::internal::CaptureStderr();
  auto backend = MakeInternalBackend(options);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(backend, nullptr);
  EXPECT_TRUE(err.find("lockdown") != std::string::npos || err.find("not running as root") != std::string::npos ||
              err.find("not Linux on x86") != std::string::npos)
      << err;
}

}  // namespace
