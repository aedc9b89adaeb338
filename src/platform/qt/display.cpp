#include "platform/qt/display.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <QString>
#include <QtGlobal>

#include "platform/qt/wayland.h"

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

/// Whether every window system of a list ("xcb;wayland", each with its
/// options after ":") is one that needs a display; an empty list is Qt's
/// own choice, which is X11 or Wayland.
bool AllNeedADisplay(std::string_view names) {
  while (!names.empty()) {
    const std::size_t end = names.find(';');
    std::string_view name = names.substr(0, end);
    name = name.substr(0, name.find(':'));
    if (!name.empty() && name != "xcb" && name.rfind("wayland", 0) != 0) return false;
    if (end == std::string_view::npos) break;
    names.remove_prefix(end + 1);
  }
  return true;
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
  // rather the display, named but not reached (Qt's warnings above say
  // which), or its window system's plugin.
  std::fprintf(stderr, "%s: could not open a window: the display (%s, %s) could not be reached, or Qt could not load its window system\n",
               programName.c_str(), Shown("DISPLAY").c_str(), Shown("WAYLAND_DISPLAY").c_str());
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace

std::string QtPlatformNames(int argc, char** argv) {
  std::string names;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) names = argv[i + 1];
  }
  if (names.empty() && Set("QT_QPA_PLATFORM")) names = std::getenv("QT_QPA_PLATFORM");
  return names;
}

std::string NoDisplayMessage(int argc, char** argv) {
  if (!AllNeedADisplay(QtPlatformNames(argc, argv))) return {};
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("WAYLAND_SOCKET")) return {};
  if (QtChoosesWayland(argc, argv) && DefaultWaylandSocket()) return {};
  return ProgramName(argc, argv) +
         ": no display to open the window on: neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set";
}

void RequireADisplay(int argc, char** argv) {
  if (const std::string message = NoDisplayMessage(argc, argv); !message.empty()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::exit(1);
  }
  programName = ProgramName(argc, argv);
  // Qt hands back its default handler where none was installed.
  qtHandler = qInstallMessageHandler(FatalEndsTheProcess);
}

void DisplayReached() { qInstallMessageHandler(qtHandler); }

}  // namespace platform
