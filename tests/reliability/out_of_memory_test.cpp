// A sprite that does not fit in the memory left: the error names the file
// and says that memory ran out, whether the reading or the decoding ran
// short; and the file's bytes are read into one buffer sized from its
// header, so that a picture that fits is not refused for a buffer grown in
// steps. Each load runs in a child process under an address-space limit
// (which a sanitizer's own reservations rule out).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "support/little_endian.h"

#if defined(__SANITIZE_ADDRESS__)
#define TORPEDO_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define TORPEDO_UNDER_SANITIZER 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kMiB = std::size_t{1} << 20;

/// A 4096 x 4096 picture at 24 bits a pixel: 48 MiB in the file, 64 MiB
/// decoded.
fs::path WriteLargeShip(const fs::path& dir) {
  constexpr std::uint32_t kSide = 4096;
  constexpr std::uint32_t kRow = kSide * 3;
  std::vector<std::uint8_t> header(54, 0);
  header[0] = 'B';
  header[1] = 'M';
  Put32(header, 2, 54 + kRow * kSide);
  Put32(header, 10, 54);
  Put32(header, 14, 40);
  Put32(header, 18, kSide);
  Put32(header, 22, kSide);
  Put16(header, 26, 1);
  Put16(header, 28, 24);
  const fs::path file = dir / "korabl.bmp";
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  const std::vector<char> row(kRow, '\x40');
  for (std::uint32_t y = 0; y < kSide; ++y) out.write(row.data(), kRow);
  return file;
}

std::size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmSize:") {
      std::size_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

/// What loading `file` gave in a child allowed `headroom` bytes of address
/// space beyond what it started with: "loaded WxH", "out of memory: <message>",
/// or the other error's message.
std::string LoadWithHeadroom(const fs::path& file, std::size_t headroom) {
  int channel[2];
  if (pipe(channel) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const rlimit limit{AddressSpaceInUse() + headroom, RLIM_INFINITY};
    std::string outcome;
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
      outcome = "no limit";
    } else {
      try {
        platform::TBitmap bitmap;
        bitmap.LoadFromFile(file.string());
        outcome = "loaded " + std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height());
      } catch (const platform::EOutOfMemory& error) {
        outcome = "out of memory: " + error.Message();
      } catch (const std::exception& error) {
        outcome = std::string("other: ") + error.what();
      }
    }
    const ssize_t written = write(channel[1], outcome.data(), outcome.size());
    _exit(written == static_cast<ssize_t>(outcome.size()) ? 0 : 1);
  }
  close(channel[1]);
  std::string outcome;
  char buffer[512];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<std::size_t>(got));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "the child died (signal " + std::to_string(WTERMSIG(status)) + "): " + outcome;
  return outcome;
}

class OutOfMemory : public ::testing::Test {
protected:
  void SetUp() override {
#ifdef TORPEDO_UNDER_SANITIZER
    GTEST_SKIP() << "a sanitizer reserves more address space than any limit leaves";
#endif
    dir_ = fs::temp_directory_path() / ("torpedo-oom-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    ship_ = WriteLargeShip(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
  fs::path ship_;
};

TEST_F(OutOfMemory, WhileReadingOrDecodingNamesTheFile) {
  const std::string expected = "out of memory: Not enough memory to load file \"" + ship_.string() + "\"";
  // Too little for the file's bytes; then enough for them, not for the picture.
  EXPECT_EQ(LoadWithHeadroom(ship_, 16 * kMiB), expected);
  EXPECT_EQ(LoadWithHeadroom(ship_, 80 * kMiB), expected);
}

TEST_F(OutOfMemory, APictureThatFitsLoadsInTheMemoryItNeeds) {
  // The bytes (48 MiB) and the picture (64 MiB) side by side, and a little
  // more: a read buffer grown in 1 MiB steps (to 64 MiB, with the copies
  // its growth makes) does not leave enough for the picture.
  EXPECT_EQ(LoadWithHeadroom(ship_, 124 * kMiB), "loaded 4096x4096");
}

}  // namespace
