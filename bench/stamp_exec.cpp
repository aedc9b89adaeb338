// stamp_exec PROGRAM [ARGS...]: writes "start-monotonic-ns <n>" to standard
// error, then replaces itself with PROGRAM, so that the stamp is the moment
// the program's process starts and any resource figures of this process
// are the program's.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: stamp_exec PROGRAM [ARGS...]\n");
    return 2;
  }
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(stderr, "start-monotonic-ns %lld\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  std::fflush(stderr);
  execvp(argv[1], argv + 1);
  std::fprintf(stderr, "stamp_exec: cannot run %s: %s\n", argv[1], std::strerror(errno));
  return 127;
}
