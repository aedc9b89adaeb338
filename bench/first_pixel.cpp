// first_pixel: starts a program and measures its start-up from outside.
//
//   first_pixel --pixel X,Y,RRGGBB [OPTIONS] -- PROGRAM [ARGS...]
//   first_pixel --stamp [OPTIONS] -- PROGRAM [ARGS...]
//
// OPTIONS: --hold MS, --timeout MS, --cpus LIST (the program's CPUs, as
// taskset takes them: "13,14" or "0-12"; this tool keeps its own).
//
// --pixel: an X client of its own polls the screen (the root window of
// $DISPLAY) at X,Y until that pixel has the colour, so the time is the
// moment the program's picture is on the screen, whatever the program does.
// --stamp: for window systems this tool cannot read (Wayland), the time is
// the one the program reports itself at the end of its first paint
// (TORPEDO_BENCH_REPORT_FIRST_PAINT=1, a line on its standard error).
//
// Prints one line, "<start-up ms> <peak kB> <steady kB> <CPU ms>": the time
// from just before the program's exec to its first picture; HOLD ms (1000)
// later, its peak and current resident memory (VmHWM, VmRSS); and the CPU
// time its threads had used when the picture came. Then ends the program. Exits 3 when no picture came within TIMEOUT ms (5000).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

long StatusKb(pid_t pid, const char* field) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::strtol(line + n + 1, nullptr, 10);
  std::fclose(f);
  return kb;
}

// CPU time of all the process's threads so far, in ms.
double CpuMs(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  double ns = 0;
  if (DIR* tasks = opendir(dir.c_str())) {
    while (dirent* task = readdir(tasks)) {
      if (task->d_name[0] == '.') continue;
      if (FILE* f = std::fopen((dir + "/" + task->d_name + "/schedstat").c_str(), "r")) {
        unsigned long long onCpu = 0;
        if (std::fscanf(f, "%llu", &onCpu) == 1) ns += static_cast<double>(onCpu);
        std::fclose(f);
      }
    }
    closedir(tasks);
  }
  return ns / 1e6;
}

unsigned long PixelAt(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0UL;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffffUL;
  XDestroyImage(image);
  return pixel;
}

// Parses "a,b-c,..." into the set; false on anything else.
bool ParseCpus(const char* text, cpu_set_t& set) {
  CPU_ZERO(&set);
  while (*text) {
    char* end = nullptr;
    const long first = std::strtol(text, &end, 10);
    long last = first;
    if (end == text || first < 0) return false;
    if (*end == '-') {
      text = end + 1;
      last = std::strtol(text, &end, 10);
      if (end == text || last < first) return false;
    }
    for (long cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu) CPU_SET(static_cast<int>(cpu), &set);
    if (*end == ',') ++end;
    else if (*end) return false;
    text = end;
  }
  return CPU_COUNT(&set) > 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: first_pixel (--pixel X,Y,RRGGBB | --stamp) [--hold MS] [--timeout MS] [--cpus LIST] -- PROGRAM [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool stamp = false;
  int x = -1, y = -1;
  unsigned long colour = 0;
  long holdMs = 1000, timeoutMs = 5000;
  bool pinned = false;
  cpu_set_t cpus;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--stamp") == 0) {
      stamp = true;
    } else if (std::strcmp(argv[i], "--pixel") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d,%d,%lx", &x, &y, &colour) != 3) return Usage();
    } else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
      holdMs = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--cpus") == 0 && i + 1 < argc) {
      if (!ParseCpus(argv[++i], cpus)) return Usage();
      pinned = true;
    } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
      timeoutMs = std::strtol(argv[++i], nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (i + 1 >= argc || (!stamp && x < 0)) return Usage();
  char** program = argv + i + 1;

  Display* display = nullptr;
  if (!stamp) {
    display = XOpenDisplay(nullptr);
    if (!display) {
      std::fprintf(stderr, "first_pixel: cannot open the display\n");
      return 2;
    }
    if (PixelAt(display, x, y) == colour) {
      std::fprintf(stderr, "first_pixel: the pixel has the colour before the program starts\n");
      return 2;
    }
  }
  int report[2] = {-1, -1};
  if (stamp && pipe2(report, O_CLOEXEC) != 0) return 2;

  const Clock::time_point t0 = Clock::now();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    if (pinned && sched_setaffinity(0, sizeof cpus, &cpus) != 0) _exit(126);
    if (stamp) {
      setenv("TORPEDO_BENCH_REPORT_FIRST_PAINT", "1", 1);
      dup2(report[1], STDERR_FILENO);
    }
    execvp(program[0], program);
    std::fprintf(stderr, "first_pixel: cannot run %s\n", program[0]);
    _exit(127);
  }

  double startupMs = -1, cpuMs = -1;
  if (stamp) {
    close(report[1]);
    // The program's stamp is on the same monotonic clock as ours.
    const long long t0ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
    std::string text;
    char buffer[512];
    while (startupMs < 0 && MsSince(t0) < timeoutMs) {
      pollfd p = {report[0], POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(report[0], buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      if (const auto at = text.find("first-paint-monotonic-ns "); at != std::string::npos &&
                                                                  text.find('\n', at) != std::string::npos)
      {
        startupMs = static_cast<double>(std::strtoll(text.c_str() + at + 25, nullptr, 10) - t0ns) / 1e6;
        cpuMs = CpuMs(child);
      }
    }
  } else {
    while (MsSince(t0) < timeoutMs) {
      if (PixelAt(display, x, y) == colour) {
        startupMs = MsSince(t0);
        cpuMs = CpuMs(child);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  long peak = -1, steady = -1;
  if (startupMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    peak = StatusKb(child, "VmHWM");
    steady = StatusKb(child, "VmRSS");
  }
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  if (display) XCloseDisplay(display);
  if (startupMs < 0 || peak < 0) {
    std::fprintf(stderr, "first_pixel: no picture from %s within %ld ms\n", program[0], timeoutMs);
    return 3;
  }
  std::printf("%.2f %ld %ld %.2f\n", startupMs, peak, steady, cpuMs);
  return 0;
}
