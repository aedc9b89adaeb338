// first_beep: what a process's first and second beeps cost the caller and
// how long the sound thread takes to sound each (the first loads the sound
// library and opens its output then), in microseconds, and when each beep
// was made (the real-time clock, microseconds since the epoch, to be put
// beside a sound server's events), on one line:
// "first <call> <sounded> <at> second <call> <sounded> <at>". Run it in
// fresh processes: only a process's first beep pays for the loading.
// <sounded> is -1 where the sound thread did not finish within a second.
#include <chrono>
#include <cstdio>
#include <thread>

#include <QApplication>

#include "platform/beep.h"

namespace {

void Beep(const char* label) {
  using namespace std::chrono;
  const auto at = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  const auto start = steady_clock::now();
  platform::MessageBeep(0);
  const auto call = duration_cast<microseconds>(steady_clock::now() - start).count();
  const bool sounded = platform::WaitForBeepsForTesting(seconds(1));
  const auto done = duration_cast<microseconds>(steady_clock::now() - start).count();
  std::printf("%s %lld %lld %lld ", label, static_cast<long long>(call), sounded ? static_cast<long long>(done) : -1LL,
              static_cast<long long>(at));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // the fallback beep is the window system's
  // BENCH_BEEP_PREPARED=1: the output opened first, as the player's first
  // key or click does, a round's length before the first hit.
  if (qEnvironmentVariableIntValue("BENCH_BEEP_PREPARED") == 1) {
    platform::PrepareBeep();
    platform::WaitForBeepsForTesting(std::chrono::seconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  Beep("first");
  // Apart, as two hits are: the second is not taken up with the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Beep("second");
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}
