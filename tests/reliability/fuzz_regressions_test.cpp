// Every input that ever made a fuzz target fail, replayed through the same
// checks the fuzzer applies (fuzz/fuzz_checks.h).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz_checks.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Replays the folder's files (hidden files are not inputs); returns how many.
template <class Check>
int Replay(const char* target, Check check) {
  const fs::path dir = fs::path(TORPEDO_FUZZ_DIR) / "regressions" / target;
  EXPECT_TRUE(fs::is_directory(dir)) << dir;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
    ++count;
    EXPECT_EQ(check(ReadAll(entry.path())), "") << entry.path();
  }
  return count;
}

}  // namespace

TEST(FuzzRegressions, EveryBitmapThatEverFailedNowLoadsOrIsRefusedCleanly) {
  Replay("bitmap", [](const std::vector<std::uint8_t>& b) { return fuzz_checks::CheckBitmapBytes(b); });
}

TEST(FuzzRegressions, EveryTextThatEverFailedNowConvertsAsTheFormsSay) {
  EXPECT_GT(Replay("strtoint", [](const std::vector<std::uint8_t>& b) { return fuzz_checks::CheckStrToIntText(b); }), 0);
}

// The second reading of the number forms is itself checked on the cases
// whose answers are known, so that the fuzzer's oracle cannot drift.
TEST(FuzzRegressions, ThePlainReadingOfNumbersAgreesWithTheKnownCases) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {
      {"2", 2},           {"$BBBB00", 0xBBBB00}, {"$ff", 255},      {"0xFF", 255},
      {" 12", 12},        {"12 ", std::nullopt}, {"-1", -1},        {"+7", 7},
      {"2147483647", INT32_MAX}, {"2147483648", std::nullopt}, {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},  {"$100000000", std::nullopt}, {"$000000001", 1}, {"-$80000000", INT32_MIN},
      {"-x10", -16},      {"", std::nullopt},    {"   ", std::nullopt}, {"-", std::nullopt},
      {"$", std::nullopt}, {"0x", std::nullopt}, {"1.5", std::nullopt}, {"\t3", std::nullopt},
      {"0x0x1", std::nullopt}, {"- 1", std::nullopt}, {"+-1", std::nullopt}, {"00000000000000000007", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fuzz_checks::detail::ExpectedInt(c.text), c.value) << '"' << c.text << '"';
    const std::string_view text(c.text);
    EXPECT_EQ(fuzz_checks::CheckStrToIntText({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), "")
        << '"' << c.text << '"';
  }
}
