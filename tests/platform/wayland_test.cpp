// Whether Qt will choose its Wayland platform, decided before Qt starts, and
// which Qt versions need the compositor asked at all.
#include "qt/wayland.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One row of the table: the three variables as the process would see them, and the answer
// expected. A null removes the variable while "" sets it to nothing, so the two can be tested
// apart.
struct Case {
  const char* what;
  const char* qpa;                // QT_QPA_PLATFORM, or null
  const char* display;            // WAYLAND_DISPLAY, or null
  const char* session;            // XDG_SESSION_TYPE, or null
  bool wayland;
};

void SetOrUnset(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

TEST(QtChoosesWayland, AsQtReadsItsEnvironment) {
  // The rows fix a precedence: a non-empty QT_QPA_PLATFORM decides by its first entry, so
  // "xcb;wayland" gives false even with wayland-0 set; otherwise a non-empty display wins over an
  // x11 session.
  const Case cases[] = {
      {"a Wayland display and nothing said", nullptr, "wayland-0", nullptr, true},
      {"a Wayland session without a display", nullptr, nullptr, "wayland", true},
      {"an X11 session with a Wayland display", nullptr, "wayland-0", "x11", true},
      {"an X11 session", nullptr, nullptr, "x11", false},
      {"nothing at all", nullptr, nullptr, nullptr, false},
      {"an empty display is none", nullptr, "", nullptr, false},
      {"the variable names xcb", "xcb", "wayland-0", "wayland", false},
      {"the variable names wayland", "wayland", nullptr, "x11", true},
      {"wayland-egl is Wayland", "wayland-egl", nullptr, nullptr, true},
      {"xcb first in a list", "xcb;wayland", "wayland-0", nullptr, false},
      {"wayland first in a list", "wayland;xcb", nullptr, nullptr, true},
      {"wayland with options", "wayland:some-option", nullptr, nullptr, true},
      {"an empty variable is unset", "", "wayland-0", nullptr, true},
  };
  for (const Case& c : cases) {
    // All three are written for every row, nulls included, so no row inherits a value from the one
    // before.
    SetOrUnset("QT_QPA_PLATFORM", c.qpa);
    SetOrUnset("WAYLAND_DISPLAY", c.display);
    SetOrUnset("XDG_SESSION_TYPE", c.session);
    EXPECT_EQ(platform::QtChoosesWayland(), c.wayland) << c.what;
  }
  // The environment belongs to the whole process, so the last row's values must not reach later
  // tests.
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
}

TEST(QtFramesLoadTheGpuStack, OnlyBeforeQt68) {
  EXPECT_TRUE(platform::QtFramesLoadTheGpuStack("6.4.2"));
  EXPECT_TRUE(platform::QtFramesLoadTheGpuStack("6.7.3"));
  EXPECT_FALSE(platform::QtFramesLoadTheGpuStack("6.8.0"));
  // Minor versions have to compare as numbers: as text, "6.10.1" would sort before "6.8.0" and
  // give true.
  EXPECT_FALSE(platform::QtFramesLoadTheGpuStack("6.10.1"));
  EXPECT_FALSE(platform::QtFramesLoadTheGpuStack("7.0.0"));
  // Text that is no version, and null, must answer false rather than fail.
  EXPECT_FALSE(platform::QtFramesLoadTheGpuStack("garbage"));
  EXPECT_FALSE(platform::QtFramesLoadTheGpuStack(nullptr));
}

}  // namespace
