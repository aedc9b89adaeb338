// Feeds arbitrary bytes to the sprite loader, exactly as a picture file in
// the working directory reaches it: our header checks, then Qt's decoder.
// Our own errors are the expected answer to a bad file; anything else (a
// crash, another exception, a leak, a huge allocation, a hang) is a finding.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = fuzz_checks::CheckBitmapBytes({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "bitmap: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
