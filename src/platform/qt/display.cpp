#include "qt/display.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "qt/wayland.h"

namespace platform {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

std::string ProgramName(int argc, char** argv) {
  if (argc < 1 || !argv[0] || !*argv[0]) return "program";
  return std::filesystem::path(argv[0]).filename().string();
}

/// A variable as a player reads it in a message: its value quoted, or
/// "not set".
std::string Shown(const char* name) {
  const char* value = std::getenv(name);
  return std::string(name) + (value ? "=\"" + std::string(value) + "\"" : " not set");
}

/// A Wayland compositor's socket where Qt would look without
/// WAYLAND_DISPLAY: wayland-0 in the runtime folder.
bool DefaultWaylandSocket() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  std::error_code error;
  return std::filesystem::is_socket(std::filesystem::path(runtime) / "wayland-0", error);
}

std::string programName = "program";
QtMessageHandler qtHandler = nullptr;

void FatalEndsTheProcess(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    qtHandler(type, context, message);
    return;
  }
  // Qt's own words here advise reinstalling the program: the cause is
  // rather its window system's plugin (Qt's warnings above say why), or a
  // display that answered our own connection and then failed Qt's.
  std::fprintf(stderr, "%s: could not open a window: Qt could not start its window system on the display (%s, %s)\n",
               programName.c_str(), Shown("DISPLAY").c_str(), Shown("WAYLAND_DISPLAY").c_str());
  std::fflush(nullptr);
  _exit(1);
}

/// Our own connection to the X server, kept until Qt has made its own: a
/// connection made right after another one closes can wait for the server
/// far longer than the two side by side.
xcb_connection_t* probe = nullptr;

enum class Answer { kAnswered, kUnreachable, kSilent };

/// Connects to the X server Qt would connect to, waiting at most that many
/// seconds for its answer. The connection's handshake waits for the server
/// without a time limit, so it is made on a thread of its own, left behind
/// where the server does not answer in time (the process then ends).
Answer AskTheXServer(int seconds) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    xcb_connection_t* connection = nullptr;
  };
  const auto shared = std::make_shared<Shared>();
  std::thread([shared] {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const std::lock_guard lock(shared->mutex);
    shared->connection = connection;
    shared->done = true;
    shared->answered.notify_one();
  }).detach();
  std::unique_lock lock(shared->mutex);
  if (!shared->answered.wait_for(lock, std::chrono::seconds(seconds), [&] { return shared->done; }))
    return Answer::kSilent;
  if (xcb_connection_has_error(shared->connection) != 0) {
    xcb_disconnect(shared->connection);
    return Answer::kUnreachable;
  }
  probe = shared->connection;
  return Answer::kAnswered;
}

[[noreturn]] void EndWith(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace

std::vector<std::string> QtPlatformOrder() {
  std::string names = Set("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  if (names.empty()) {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool wayland = Set("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0);
    names = wayland ? "wayland;xcb" : "xcb";
  }
  std::vector<std::string> order;
  for (std::size_t start = 0; start <= names.size();) {
    const std::size_t end = std::min(names.find(';', start), names.size());
    if (end > start) order.push_back(names.substr(start, end - start));
    start = end + 1;
  }
  if (order.empty()) order.emplace_back();
  return order;
}

/// Whether every window system Qt will try (each with its options after
/// ":") is one that needs a display: X11 or Wayland.
static bool AllNeedADisplay() {
  for (const std::string& name : QtPlatformOrder()) {
    const std::string_view base = std::string_view(name).substr(0, name.find(':'));
    if (!base.empty() && base != "xcb" && base.rfind("wayland", 0) != 0) return false;
  }
  return true;
}

std::string NoDisplayMessage(int argc, char** argv) {
  if (!AllNeedADisplay()) return {};
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("WAYLAND_SOCKET")) return {};
  if (QtChoosesWayland() && DefaultWaylandSocket()) return {};
  return ProgramName(argc, argv) +
         ": no display to open the window on: neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set";
}

std::vector<std::string> RequireADisplay(int argc, char** argv) {
  if (const std::string message = NoDisplayMessage(argc, argv); !message.empty()) EndWith(message);
  programName = ProgramName(argc, argv);
  // Qt hands back its default handler where none was installed.
  qtHandler = qInstallMessageHandler(FatalEndsTheProcess);
  // Each window system in Qt's order, asked as Qt will try them: past one
  // that cannot be reached to the next, but not past one that does not
  // answer, where Qt would wait for ever.
  const std::string prefix = programName + ": could not open a window: ";
  std::string unreachable;
  for (const std::string& name : QtPlatformOrder()) {
    const std::string_view base = std::string_view(name).substr(0, name.find(':'));
    std::string shown;
    Answer answer = Answer::kAnswered;
    std::vector<std::string> globals;
    if (base == "xcb") {
      shown = "X11 (" + Shown("DISPLAY") + ")";
      answer = AskTheXServer(kDisplayAnswerSeconds);
    } else if (base.rfind("wayland", 0) == 0) {
      shown = "Wayland (" + Shown("WAYLAND_DISPLAY") + ")";
      WaylandAnswer wayland = AskTheWaylandCompositor(kDisplayAnswerSeconds);
      if (wayland.state == WaylandAnswer::kSilent) answer = Answer::kSilent;
      if (wayland.state == WaylandAnswer::kUnreachable) answer = Answer::kUnreachable;
      globals = std::move(wayland.globals);
    } else {
      return {};  // a window system of another kind: Qt's to try
    }
    if (answer == Answer::kAnswered) return globals;
    if (answer == Answer::kSilent)
      EndWith(prefix + unreachable + shown + " did not answer within " + std::to_string(kDisplayAnswerSeconds) +
              " seconds");
    unreachable += shown + " could not be reached; ";
  }
  EndWith(prefix + unreachable.substr(0, unreachable.size() - 2));
}

void DisplayReached() {
  qInstallMessageHandler(qtHandler);
  if (probe) xcb_disconnect(probe);
  probe = nullptr;
}

}  // namespace platform
