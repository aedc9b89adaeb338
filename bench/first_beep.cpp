// first_beep: how long the first beep of a process takes (the sound library
// is loaded and its output opened then) and the second one, in
// microseconds, on one line: "first <us> second <us>". Run it in fresh
// processes: only a process's first beep pays for the loading.
#include <chrono>
#include <cstdio>

#include <QApplication>

#include "platform/beep.h"

namespace {

long long MicrosecondsOf(unsigned type) {
  const auto start = std::chrono::steady_clock::now();
  platform::MessageBeep(type);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // the fallback beep is the window system's
  const long long first = MicrosecondsOf(0);
  const long long second = MicrosecondsOf(0);
  std::printf("first %lld second %lld\n", first, second);
  return 0;
}
