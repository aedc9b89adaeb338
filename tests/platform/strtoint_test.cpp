// Reading the player's text as a 32-bit integer: every form that is
// accepted, and every form that fails with the exact conversion message.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/sysutils.h"

namespace {

struct Case {
  std::string text;
  std::optional<std::int32_t> value;  // empty: the text must be refused
};

void PrintTo(const Case& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class StrToIntTest : public ::testing::TestWithParam<Case> {};

TEST_P(StrToIntTest, AcceptsExactlyTheIntegerForms) {
  const Case& c = GetParam();
  if (c.value) {
    EXPECT_EQ(platform::StrToInt(c.text), *c.value);
    return;
  }
  try {
    const std::int32_t got = platform::StrToInt(c.text);
    ADD_FAILURE() << "accepted as " << got;
  } catch (const platform::EConvertError& error) {
    EXPECT_EQ(std::string(error.what()), "'" + c.text + "' is not a valid integer value");
  }
}

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;
const std::nullopt_t kFails = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Forms, StrToIntTest,
    ::testing::Values(
        // Decimal, signs and leading spaces.
        Case{"0", 0}, Case{"12", 12}, Case{"   12", 12}, Case{"+12", 12}, Case{"-12", -12},
        Case{"  -1", -1}, Case{"00012", 12}, Case{"-0", 0}, Case{"000000000000000000012", 12},
        Case{"2147483647", kMax}, Case{"-2147483648", kMin}, Case{"+2147483647", kMax},
        // Hexadecimal: every prefix, both letter cases, two's complement.
        Case{"$ff", 255}, Case{"0xFF", 255}, Case{"0XfF", 255}, Case{"xff", 255}, Case{"XFF", 255},
        Case{"$BBBB00", 0x00BBBB00}, Case{"+$ff", 255}, Case{"-0x10", -16}, Case{"  $10", 16},
        Case{"$FFFFFFFF", -1}, Case{"-$FFFFFFFF", 1}, Case{"$7FFFFFFF", kMax}, Case{"$80000000", kMin},
        Case{"-$80000000", kMin}, Case{"0X0000000FF", 255}, Case{"$000000000", 0}, Case{"$0", 0},
        Case{"0x00000000FFFFFFFF", -1},
        // Refused: nothing, blanks, signs and prefixes without a number.
        Case{"", kFails}, Case{" ", kFails}, Case{"    ", kFails}, Case{"+", kFails}, Case{"-", kFails},
        Case{"$", kFails}, Case{"0x", kFails}, Case{"x", kFails}, Case{"-$", kFails}, Case{"+0X", kFails},
        // Refused: anything around or inside the number.
        Case{"12 ", kFails}, Case{"\t12", kFails}, Case{"12\t", kFails}, Case{"- 12", kFails},
        Case{"+-12", kFails}, Case{"--12", kFails}, Case{"1.5", kFails}, Case{"12.", kFails},
        Case{"1 2", kFails}, Case{"12a", kFails}, Case{"$fg", kFails}, Case{"$ ff", kFails},
        Case{"$-1", kFails}, Case{"0x$ff", kFails}, Case{"$0x10", kFails}, Case{"1e3", kFails},
        Case{"ff", kFails}, Case{"0b101", kFails}, Case{"\xD0\xB0", kFails},
        Case{"12\n", kFails}, Case{"\n12", kFails},
        // Refused: out of range.
        Case{"$100000000", kFails}, Case{"0x123456789", kFails}, Case{"2147483648", kFails},
        Case{"-2147483649", kFails}, Case{"+2147483648", kFails}, Case{"99999999999999999999", kFails}));

}  // namespace
