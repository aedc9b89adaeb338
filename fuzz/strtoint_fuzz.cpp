// Feeds arbitrary text to the integer conversion behind the pen settings and
// checks every answer against a second, plain reading of the accepted forms.
// The input box takes at most 255 characters; longer texts still must not
// break the conversion.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = fuzz_checks::CheckStrToIntText({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "strtoint: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
