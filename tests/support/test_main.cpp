// Shared entry of the in-process test programs: the offscreen window
// system with a 1920 x 1080 screen unless the caller chose one, one
// application object, GoogleTest.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/application.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", TORPEDO_TEST_PLATFORM, 0);
  ::testing::InitGoogleTest(&argc, argv);
  platform::TApplication application(argc, argv);
  application.Initialize();
  return RUN_ALL_TESTS();
}
