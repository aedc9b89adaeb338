// The program's entry: the application, the main window, the message loop.
#include "app/form1.h"

namespace {
// How the desktop knows the program: its window class, and its desktop
// entry, icon and Wayland app_id.
constexpr const char* kProgramName = "torpedo";
constexpr const char* kDesktopId = "io.github.torpedo.Torpedo";
}  // namespace

int main(int argc, char** argv) {
  platform::TApplication application(argc, argv);
  application.Initialize();
  application.SetIdentity(kProgramName, kDesktopId);
  application.CreateForm(Form1);
  application.Run();
  return 0;
}
