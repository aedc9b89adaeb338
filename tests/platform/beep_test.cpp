// The beep: the sound library is loaded at the first beep, not with the
// program, and beeping prints nothing whether or not a sound output opens.
// A program of its own, so that no other test has beeped before. The
// sound library is sent to ALSA, whose default error handler prints a
// paragraph when there is no sound card (as on a build machine); the beep
// keeps it quiet without touching the process's standard error.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/beep.h"

namespace {

bool SoundLibraryMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("libcanberra.so") != std::string::npos;
}

/// What `action` writes to the standard error, read from a file put in its
/// place for the time of the call.
template <typename F>
std::string StandardErrorOf(F action) {
  char path[] = "/tmp/torpedo-beep-XXXXXX";
  const int file = mkstemp(path);
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  action();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(file);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  unlink(path);
  return text.str();
}

TEST(Beep, LoadsTheSoundLibraryAtTheFirstBeepAndPrintsNothing) {
  ::setenv("CANBERRA_DRIVER", "alsa", 1);
  EXPECT_FALSE(SoundLibraryMapped()) << "the sound library came with the program";
  // Another thread writes to the standard error all through the first beep
  // (loading the library, opening its output, playing): every line of it
  // arrives, and nothing else does.
  // The beep starts once the writer has written, and the writer stops once
  // it has written again after the beep, so that its lines surround the
  // beep however a busy machine schedules the two threads.
  std::atomic<int> lines{0};
  const std::string first = StandardErrorOf([&lines] {
    std::atomic<bool> done{false};
    std::thread writer([&] {
      while (!done) {
        if (::write(STDERR_FILENO, "w\n", 2) == 2) ++lines;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    const auto waitFor = [&](int count) {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (lines < count && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    };
    waitFor(1);
    platform::MessageBeep(0);
    waitFor(lines + 1);
    done = true;
    writer.join();
  });
  std::string expected;
  for (int i = 0; i < lines; ++i) expected += "w\n";
  EXPECT_GT(lines, 0);
  EXPECT_EQ(first, expected);
  EXPECT_TRUE(SoundLibraryMapped()) << "the first beep did not load the sound library";
  // The second beep reuses what the first one opened (or its failure).
  EXPECT_EQ(StandardErrorOf([] { platform::MessageBeep(0x30); }), "");
}

}  // namespace
