// Descriptors 0, 1 and 2 reopened on /dev/null where the program was
// started with them closed, and left alone where they were open; a write to
// a pipe with no reader fails and the program goes on. Each case runs in a
// child process of its own, whose descriptors and signals it may change.
#include "platform/standard_descriptors.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool IsDevNull(int fd) {
  struct stat here {};
  struct stat null {};
  return fstat(fd, &here) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(here.st_mode) &&
         here.st_rdev == null.st_rdev;
}

bool Writable(int fd) {
  const int mode = fcntl(fd, F_GETFL);
  return mode != -1 && (mode & O_ACCMODE) == O_RDWR;
}

// What the child found wrong, one bit each, for descriptor n at bit n of
// its group.
constexpr unsigned kNotDevNull = 1u << 0;   // closed, and not /dev/null after
constexpr unsigned kNotReadWrite = 1u << 3; // closed, and not open both ways after
constexpr unsigned kReplaced = 1u << 6;     // open, and replaced
constexpr unsigned kLeftOpen = 1u << 9;     // some other descriptor left open

/// In a child: closes the descriptors of `closed` (bit n for descriptor n),
/// puts a pipe's end on the open ones, calls the function and checks each
/// of the three. Returns what went wrong, empty when nothing did. The child
/// only makes system calls: the test program has threads of its own.
std::string RunWithClosed(unsigned closed) {
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    int marker[2];
    if (pipe(marker) != 0) _exit(2);
    for (int fd = 0; fd <= 2; ++fd) {
      if (closed & (1u << fd)) {
        close(fd);
      } else {
        dup2(marker[0], fd);
      }
    }
    // The lowest free number above the three, before and after.
    const int freeBefore = fcntl(marker[0], F_DUPFD, 3);
    close(freeBefore);
    platform::KeepStandardDescriptorsOpen();
    const int freeAfter = fcntl(marker[0], F_DUPFD, 3);
    unsigned found = freeAfter == freeBefore ? 0 : kLeftOpen;
    for (int fd = 0; fd <= 2; ++fd) {
      if (closed & (1u << fd)) {
        if (!IsDevNull(fd)) found |= kNotDevNull << fd;
        if (!Writable(fd)) found |= kNotReadWrite << fd;
      } else if (IsDevNull(fd)) {
        found |= kReplaced << fd;
      }
    }
    _exit(write(report[1], &found, sizeof found) == sizeof found ? 0 : 3);
  }
  close(report[1]);
  unsigned found = 0;
  const bool read_back = read(report[0], &found, sizeof found) == sizeof found;
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!read_back || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
  std::string problems;
  for (int fd = 0; fd <= 2; ++fd) {
    const std::string name = "descriptor " + std::to_string(fd);
    if (found & (kNotDevNull << fd)) problems += name + " is not /dev/null; ";
    if (found & (kNotReadWrite << fd)) problems += name + " is not open for reading and writing; ";
    if (found & (kReplaced << fd)) problems += name + " was open and was replaced; ";
  }
  if (found & kLeftOpen) problems += "another descriptor was left open; ";
  return problems;
}

TEST(KeepStandardDescriptorsOpen, OpensDevNullOnEachClosedOneOnly) {
  // Every combination of the three, none closed and all closed included.
  for (unsigned closed = 0; closed < 8; ++closed) {
    EXPECT_EQ(RunWithClosed(closed), "") << "closed: " << (closed & 1 ? "0 " : "") << (closed & 2 ? "1 " : "")
                                         << (closed & 4 ? "2" : "");
  }
}

TEST(KeepStandardDescriptorsOpen, LeavesAnOpenDescriptorUntouched) {
  // Calling it with all three open changes nothing, twice over.
  const int before = fcntl(0, F_DUPFD, 0);
  close(before);
  platform::KeepStandardDescriptorsOpen();
  platform::KeepStandardDescriptorsOpen();
  const int after = fcntl(0, F_DUPFD, 0);
  close(after);
  EXPECT_EQ(after, before);
}

// In a child: a write to a pipe whose reading end is closed fails with
// EPIPE, and the child lives on to say so; a program it then executes has
// the signal's default back, and is ended by it.
TEST(WritesToAGoneReaderFail, TheWriteFailsTheProgramGoesOnAndWhatItStartsHasTheDefault) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    platform::WritesToAGoneReaderFail();
    int ends[2];
    if (pipe(ends) != 0) _exit(2);
    close(ends[0]);
    const char seen = write(ends[1], "x", 1) == -1 && errno == EPIPE ? 'E' : '?';
    if (write(report[1], &seen, 1) != 1) _exit(3);
    close(report[1]);
    execl("/bin/sh", "sh", "-c", "kill -PIPE $$; exit 4", static_cast<char*>(nullptr));
    _exit(5);
  }
  close(report[1]);
  char seen = 0;
  const bool alive = read(report[0], &seen, 1) == 1;
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(alive) << "the write ended the program";
  EXPECT_EQ(seen, 'E') << "the write did not fail with EPIPE";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE)
      << "the program started afterwards was not ended by the signal: "
      << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                            : "signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace
