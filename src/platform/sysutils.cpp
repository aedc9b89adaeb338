#include "platform/sysutils.h"

#include <cstddef>
#include <limits>

#include "platform/exceptions.h"

namespace platform {

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

FormattedMessage Format(const std::string& pattern, std::initializer_list<std::string> args) {
  FormattedMessage message;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && arg != args.end()) {
      message.inserted.push_back({message.text.size(), arg->size()});
      message.text += *arg++;
      ++i;
    } else {
      message.text += pattern[i];
    }
  }
  return message;
}

std::int32_t StrToInt(const std::string& text) {
  const auto fail = [&text]() -> std::int32_t {
    throw EConvertError(Format("'%s' is not a valid integer value", {text}));
  };

  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;

  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  // The magnitude is kept in 32 unsigned bits and negated there, so that
  // "-$80000000" and "-2147483648" need no signed overflow.
  std::uint32_t magnitude = 0;
  const bool hex = i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X' ||
                             (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')));
  if (hex) {
    i += text[i] == '0' ? 2 : 1;
    if (i == n) return fail();
    int significant = 0;
    for (; i < n; ++i) {
      const int digit = HexDigitValue(text[i]);
      if (digit < 0) return fail();
      if (significant == 0 && digit == 0) continue;
      if (++significant > 8) return fail();
      magnitude = (magnitude << 4) | static_cast<std::uint32_t>(digit);
    }
  } else {
    if (i == n) return fail();
    // The largest magnitude a number may have: that of the most negative
    // one; a positive number must stay below it.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
    std::uint64_t value = 0;
    for (; i < n; ++i) {
      if (!IsDecimalDigit(text[i])) return fail();
      value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
      if (value > kLimit) return fail();
    }
    if (!negative && value == kLimit) return fail();
    magnitude = static_cast<std::uint32_t>(value);
  }

  if (negative) magnitude = ~magnitude + 1u;
  // Two's complement reading of the 32 bits (well defined since C++20).
  return static_cast<std::int32_t>(magnitude);
}

}  // namespace platform
