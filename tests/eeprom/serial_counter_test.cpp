// How serial production counts serial numbers: binary in the last four
// bytes, or the ASCII decimal digits a text serial number ends with.
#include <gtest/gtest.h>

#include <string>

#include "identity/identity_advance.h"

namespace {

std::string Advanced(const std::string& text, SerialCounter counter) {
  UCHAR sn[8];
  for (int k = 0; k < 8; ++k) sn[k] = static_cast<UCHAR>(text[k]);
  AdvanceSerial(sn, counter);
  return std::string(reinterpret_cast<const char*>(sn), 8);
}

TEST(SerialCounter, DecimalDigitsCarryAndThePrefixStays) {
  struct Case {
    const char* sn;
    const char* next;
    unsigned long leftAfter;
  };
  const Case cases[] = {
      {"F3-00001", "F3-00002", 99998},   {"F3-00009", "F3-00010", 99990},
      {"F3-09999", "F3-10000", 90000},   {"F3-99998", "F3-99999", 1},
      {"ABCDEFG8", "ABCDEFG9", 1},       {"12345678", "12345679", 87654321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sn);
    EXPECT_EQ(Advanced(c.sn, SERIAL_COUNTER_DECIMAL), c.next);
    const UCHAR* sn = reinterpret_cast<const UCHAR*>(c.sn);
    EXPECT_FALSE(SerialRangeUsedUp(sn, SERIAL_COUNTER_DECIMAL));
    EXPECT_EQ(SerialsLeftAfter(sn, SERIAL_COUNTER_DECIMAL), c.leftAfter);
  }
  // The binary counter: board 10 of F3-00001 gets "F3-0000:".
  EXPECT_EQ(Advanced("F3-00009", SERIAL_COUNTER_BINARY), "F3-0000:");
}

TEST(SerialCounter, TheLastDigitsEndTheRange) {
  for (const char* sn : {"F3-99999", "ABCDEFG9", "99999999"}) {
    SCOPED_TRACE(sn);
    EXPECT_TRUE(SerialRangeUsedUp(reinterpret_cast<const UCHAR*>(sn), SERIAL_COUNTER_DECIMAL));
    EXPECT_EQ(SerialsLeftAfter(reinterpret_cast<const UCHAR*>(sn), SERIAL_COUNTER_DECIMAL), 0u);
  }
  EXPECT_FALSE(SerialRangeUsedUp(reinterpret_cast<const UCHAR*>("F3-99999"), SERIAL_COUNTER_BINARY));
  EXPECT_EQ(SerialDecimalDigits(reinterpret_cast<const UCHAR*>("F3-0000:")), 0u);
}

}  // namespace
