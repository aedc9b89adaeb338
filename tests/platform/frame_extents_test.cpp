// Which frames a window manager announces are trusted, and the size left
// inside one.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "qt/frame_extents.h"

namespace {

struct FrameCase {
  std::int64_t left, right, top, bottom;
  bool fits;
};

TEST(FrameFits, OnlyFramesThatLeaveSomeOfTheScreen) {
  constexpr std::int64_t kBig = std::int64_t{1} << 31;
  constexpr std::int64_t kAll = std::numeric_limits<std::uint32_t>::max();
  const FrameCase cases[] = {
      {0, 0, 0, 0, true},            // no frame at all
      {1, 1, 20, 5, true},           // an ordinary one
      {1919, 0, 0, 1079, true},      // a pixel left each way
      {960, 960, 0, 0, false},       // the sides meet
      {0, 0, 540, 540, false},
      {-1, 0, 0, 0, false},          // negative, as Qt reads an unsigned 0xffffffff
      {0, 0, 0, -1, false},
      {kBig, kBig, kBig, kBig, false},  // each beyond an int
      {kAll, kAll, kAll, kAll, false},
      {5000, 0, 0, 0, false},        // one side beyond the screen
  };
  for (const FrameCase& c : cases)
    EXPECT_EQ(platform::FrameFits(c.left, c.right, c.top, c.bottom, 1920, 1080), c.fits)
        << c.left << " " << c.right << " " << c.top << " " << c.bottom;
}

TEST(FrameLeavesClient, OnlyFramesThatLeaveAtLeastHalfTheWindowEachWay) {
  struct Case {
    QMargins frame;  // left, top, right, bottom
    bool leaves;
  };
  const Case cases[] = {
      {QMargins(), true},                     // no frame at all
      {QMargins(1, 20, 1, 5), true},          // an ordinary one
      {QMargins(200, 165, 231, 165), true},   // exactly half each way
      {QMargins(200, 165, 232, 165), false},  // a pixel more across
      {QMargins(0, 331, 0, 0), false},        // a pixel more down
      {QMargins(1000, 500, 900, 500), false},  // fits the screen, not the window
      {QMargins(0, 0, 0, 1079), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::FrameLeavesClient(c.frame, QSize(862, 661)), c.leaves)
        << c.frame.left() << " " << c.frame.top() << " " << c.frame.right() << " " << c.frame.bottom();
}

TEST(InsideFrame, TheOuterSizeLessTheFrameAndNeverEmpty) {
  EXPECT_EQ(platform::InsideFrame(QSize(862, 661), QMargins(1, 20, 1, 5)), QSize(860, 636));
  EXPECT_EQ(platform::InsideFrame(QSize(862, 661), QMargins()), QSize(862, 661));
  // A frame larger than the bounds leaves one pixel: a window of no size
  // would never be shown.
  EXPECT_EQ(platform::InsideFrame(QSize(100, 50), QMargins(60, 30, 60, 30)), QSize(1, 1));
}

}  // namespace
