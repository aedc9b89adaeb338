// The program's entry: the command line, the application, the main window,
// the message loop.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/form1.h"
#include "platform/standard_descriptors.h"

namespace {
// How the desktop knows the program: its window class, and its desktop
// entry, icon and Wayland app_id.
constexpr const char* kProgramName = "torpedo";
constexpr const char* kDesktopId = "io.github.torpedo.Torpedo";

constexpr const char* kHelp =
    "Usage: torpedo [--help | --version]\n"
    "Sink the passing ship with a torpedo, in a window of its own.\n"
    "\n"
    "  Enter, or a click on the sea   a new round\n"
    "  Left, Right                    turn the barrel\n"
    "  Up                             fire\n"
    "  F10, or Alt                    the menu bar\n"
    "\n"
    "  --help                         print this help and exit\n"
    "  --version                      print the version and exit\n"
    "\n"
    "The manual page torpedo(6) tells more.\n";

/// Writes text to standard output; the status to end with: 0, or 1 where it
/// could not be written (a full disk, say), said in one line.
int Print(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "%s: could not write to standard output: %s\n", kProgramName, std::strerror(errno));
  return 1;
}

/// The command line's verdict: the status to end with at once, or none to
/// start the game. The game takes no arguments but these two, and Qt's own
/// options (-display, -platform, ...) are not passed on: their environment
/// variables do the same.
std::optional<int> ReadCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help") return Print(kHelp);
    if (word == "--version") return Print("torpedo " TORPEDO_VERSION "\n");
    std::fprintf(stderr, "%s: %s '%s' (torpedo --help lists the options)\n", kProgramName,
                 word.starts_with('-') ? "unknown option" : "unexpected argument", argv[i]);
    return 2;
  }
  return std::nullopt;
}
}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file or a connection. Nothing runs earlier that
  // opens one to keep: Qt's libraries open their files and the display's
  // connection from the application object on, and the Wayland probe
  // (platform/qt/wayland.cpp) from its constructor.
  platform::KeepStandardDescriptorsOpen();
  platform::WritesToAGoneReaderFail();
  if (const std::optional<int> status = ReadCommandLine(argc, argv)) return *status;
  platform::TApplication application(argc, argv);
  application.Initialize();
  application.SetIdentity(kProgramName, kDesktopId);
  application.CreateForm(Form1);
  application.Run();
  return 0;
}
