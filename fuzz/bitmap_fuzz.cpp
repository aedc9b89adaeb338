// Feeds arbitrary bytes to the sprite loader, exactly as a picture file in
// the working directory reaches it: our header checks, then Qt's decoder.
// Our own errors are the expected answer to a bad file; anything else (a
// crash, another exception, a leak, a huge allocation, a hang) is a finding.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

namespace {

// Qt's decoder is not instrumented, so the fuzzer cannot see which of its
// paths an input took. These counters stand in for it: one per kind of
// header (bits, compression, header size, row order, row padding) and what
// became of the file, so that inputs reaching the decoder in new ways are
// kept.
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t outcome_counters[8 * 8 * 8 * 2 * 4 * 3];

int BitsIndex(std::uint16_t bits) {
  switch (bits) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 24: return 5;
    case 32: return 6;
    default: return 7;
  }
}

int HeaderIndex(std::uint32_t size) {
  switch (size) {
    case 12: return 0;
    case 16: return 1;
    case 40: return 2;
    case 52: return 3;
    case 56: return 4;
    case 64: return 5;
    case 108: return 6;
    default: return size == 124 ? 7 : 1;
  }
}

void NoteOutcome(std::span<const std::uint8_t> bytes, bool loaded) {
  platform::BitmapHeaderInfo info;
  if (platform::CheckBitmapHeader(bytes, &info) != platform::BitmapHeaderVerdict::Acceptable) return;
  const int compression = info.compression < 7 ? static_cast<int>(info.compression) : 7;
  std::size_t key = static_cast<std::size_t>(BitsIndex(info.bitCount));
  key = key * 8 + static_cast<std::size_t>(compression);
  key = key * 8 + static_cast<std::size_t>(HeaderIndex(info.headerSize));
  key = key * 2 + (info.topDown ? 1 : 0);
  key = key * 4 + static_cast<std::size_t>(info.width & 3);
  key = key * 3 + (loaded ? 2 : 1);
  ++outcome_counters[key];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  bool loaded = false;
  const std::string fault = fuzz_checks::CheckBitmapBytes(bytes, &loaded);
  if (!fault.empty()) {
    std::fprintf(stderr, "bitmap: %s\n", fault.c_str());
    std::abort();
  }
  NoteOutcome(bytes, loaded);
  return 0;
}
