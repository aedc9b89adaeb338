// The program's entry: the application, the main window, the message loop.
#include "app/form1.h"

int main(int argc, char** argv) {
  platform::TApplication application(argc, argv);
  application.Initialize();
  application.CreateForm(Form1);
  application.Run();
  return 0;
}
