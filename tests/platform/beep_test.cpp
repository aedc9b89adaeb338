// The beep: the sound library is loaded at the first beep, not with the
// program, and beeping prints nothing whether or not a sound output opens.
// A program of its own, so that no other test has beeped before. The
// sound library is sent to ALSA, whose default error handler prints a
// paragraph when there is no sound card (as on a build machine); the beep
// keeps it quiet without touching the process's standard error.
// Then the beep against sound servers that work, fail or stop answering,
// each in a fresh process of this program: the caller never waits for the
// server, and the process ends at once wherever the sound is.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
    EXPECT_TRUE(platform::WaitForBeepsForTesting(std::chrono::seconds(30)));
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
  EXPECT_EQ(StandardErrorOf([] {
              platform::MessageBeep(0x30);
              EXPECT_TRUE(platform::WaitForBeepsForTesting(std::chrono::seconds(30)));
            }),
            "");
}

using Clock = std::chrono::steady_clock;

/// What the beep's caller must never wait for: the sound server.
constexpr auto kNoWait = std::chrono::milliseconds(500);

/// The steps TORPEDO_BEEP_STEPS names, in a fresh process started by the
/// tests below: "beep" (returns within kNoWait), "prepare" (the output
/// opened ahead of a beep: returns within kNoWait), "sounded" (the beeps so
/// far were played or dropped, and the output opened, within ten seconds),
/// "loaded" (the sound library is in the process), "stop" (the process
/// TORPEDO_BEEP_STOP_PID stops, as a hung server would).
TEST(BeepChild, DISABLED_Steps) {
  std::istringstream steps(std::getenv("TORPEDO_BEEP_STEPS") ? std::getenv("TORPEDO_BEEP_STEPS") : "");
  for (std::string step; steps >> step;) {
    if (step == "beep") {
      const auto start = Clock::now();
      platform::MessageBeep(0);
      EXPECT_LT(Clock::now() - start, kNoWait) << "the beep waited for the sound server";
    } else if (step == "prepare") {
      const auto start = Clock::now();
      platform::PrepareBeep();
      EXPECT_LT(Clock::now() - start, kNoWait) << "opening the output waited for the sound server";
    } else if (step == "loaded") {
      EXPECT_TRUE(SoundLibraryMapped()) << "the sound library was not loaded";
    } else if (step == "sounded") {
      EXPECT_TRUE(platform::WaitForBeepsForTesting(std::chrono::seconds(10))) << "the sound worker is stuck";
    } else if (step == "stop") {
      ASSERT_EQ(kill(std::atoi(std::getenv("TORPEDO_BEEP_STOP_PID")), SIGSTOP), 0);
    } else {
      FAIL() << "unknown step " << step;
    }
  }
}

/// A folder of its own under the test's temporary folder, removed after.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torpedo-beep-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
};

/// Starts `argv` with `env` added to this process's environment; its pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& output) {
  std::vector<std::string> environment(env);
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);  // the first of a name wins
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

/// Waits up to `limit` for `pid` to end: its exit status, or -1 (it is
/// killed then).
int WaitFor(pid_t pid, std::chrono::seconds limit) {
  const auto giveUp = Clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > giveUp) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// A real sound server with a sink that plays into nothing, on a socket of
/// its own, logging what it does.
struct SoundServer {
  std::filesystem::path socket, log;
  pid_t pid = -1;
  explicit SoundServer(const std::filesystem::path& dir) : socket(dir / "native"), log(dir / "server.log") {
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    pid = Spawn({"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                 "--log-level=info", "-L", "module-null-sink",
                 "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket.string()},
                {"HOME=" + dir.string(), "XDG_RUNTIME_DIR=" + (dir / "run").string()}, log.string());
  }
  /// Whether it answers within twenty seconds of its start.
  bool Answers() const {
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < giveUp) {
      const pid_t info = Spawn({"/usr/bin/pactl", "info"}, {"PULSE_SERVER=unix:" + socket.string()}, "/dev/null");
      if (WaitFor(info, std::chrono::seconds(5)) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  ~SoundServer() {
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    if (WaitFor(pid, std::chrono::seconds(10)) < 0) ADD_FAILURE() << "the sound server did not end";
  }
};

/// A socket that takes connections (the system queues them) and never
/// answers: a sound server that hangs from the start.
struct SilentServer {
  std::filesystem::path socket;
  int fd = -1;
  explicit SilentServer(const std::filesystem::path& dir) : socket(dir / "silent") {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0)
      ADD_FAILURE() << "no socket at " << socket << ": " << std::strerror(errno);
  }
  ~SilentServer() { close(fd); }
};

/// Runs the steps in a fresh process of this program beeping over
/// `server` and expects it to pass them and end within five seconds.
void ExpectStepsPass(const std::string& steps, const std::string& server, const std::filesystem::path& dir,
                     std::vector<std::string> env = {}) {
  env.push_back("TORPEDO_BEEP_STEPS=" + steps);
  env.push_back("PULSE_SERVER=" + server);
  const auto output = dir / ("steps-" + std::to_string(Clock::now().time_since_epoch().count()) + ".log");
  const auto start = Clock::now();
  const pid_t pid = Spawn({"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=BeepChild.*"}, env,
                          output.string());
  const int status = WaitFor(pid, std::chrono::seconds(5));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(status, 0) << "\"" << steps << "\" over " << server << ": "
                       << (status < 0 ? "still running after five seconds" : "exit status " + std::to_string(status))
                       << " after " << seconds << " s; its output:\n"
                       << Contents(output);
}

TEST(BeepOverASoundServer, NeverWaitsForIt) {
  Scratch scratch;
  SilentServer silent(scratch.dir);
  // With no server at all the sound ends at another output or the window
  // system's bell, at once.
  ExpectStepsPass("beep sounded beep sounded", "unix:" + (scratch.dir / "none").string(), scratch.dir);
  // Connecting hangs: every beep returns at once, and the process ends
  // while the sound worker still waits for the server.
  ExpectStepsPass("beep beep beep", "unix:" + silent.socket.string(), scratch.dir);
  // So does opening the output ahead of the first beep.
  ExpectStepsPass("prepare beep beep", "unix:" + silent.socket.string(), scratch.dir);

  if (!std::filesystem::exists("/usr/bin/pulseaudio"))
    GTEST_SKIP() << "no /usr/bin/pulseaudio (scripts/install-deps leaves it out beside PipeWire)";
  SoundServer server(scratch.dir / "server");
  ASSERT_TRUE(server.Answers()) << "pulseaudio did not start; its log:\n" << Contents(server.log);
  // Opened ahead of the first beep, the output connects and plays nothing.
  ExpectStepsPass("prepare sounded loaded", "unix:" + server.socket.string(), scratch.dir);
  EXPECT_NE(Contents(server.log).find("Connection"), std::string::npos)
      << "nothing connected to the server; its log:\n" << Contents(server.log);
  EXPECT_EQ(Contents(server.log).find("Created input"), std::string::npos)
      << "opening the output played a sound; its log:\n" << Contents(server.log);
  // A working server plays the bell.
  ExpectStepsPass("beep sounded beep sounded", "unix:" + server.socket.string(), scratch.dir);
  EXPECT_NE(Contents(server.log).find("Created input"), std::string::npos)
      << "the server played nothing; its log:\n" << Contents(server.log);
  // It answers the first beep, then stops: playing hangs from then on.
  ExpectStepsPass("beep sounded stop beep beep", "unix:" + server.socket.string(), scratch.dir,
                  {"TORPEDO_BEEP_STOP_PID=" + std::to_string(server.pid)});
}

}  // namespace
