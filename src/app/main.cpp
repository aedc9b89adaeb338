// The program's entry: the application, the main window, the message loop.
#include "app/form1.h"
#include "platform/standard_descriptors.h"

namespace {
// How the desktop knows the program: its window class, and its desktop
// entry, icon and Wayland app_id.
constexpr const char* kProgramName = "torpedo";
constexpr const char* kDesktopId = "io.github.torpedo.Torpedo";
}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file or a connection. Nothing runs earlier that
  // opens one to keep: Qt's libraries open their files and the display's
  // connection from the application object on, and the Wayland probe
  // (platform/qt/wayland.cpp) from its constructor.
  platform::KeepStandardDescriptorsOpen();
  platform::WritesToAGoneReaderFail();
  platform::TApplication application(argc, argv);
  application.Initialize();
  application.SetIdentity(kProgramName, kDesktopId);
  application.CreateForm(Form1);
  application.Run();
  return 0;
}
