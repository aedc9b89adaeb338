// The wait after a compositor's call in play: half the frame it keeps,
// learnt from the spacing of its calls, not the one its screen reports.
#include <gtest/gtest.h>

#include <initializer_list>

#include "qt/hand_over_pacer.h"

namespace {

constexpr qint64 kMs = 1000000;

struct KeptCase {
  const char* what;
  std::initializer_list<qint64> spacings;  // ns; -1 the first call
  int halfMs;
};

TEST(CompositorFrame, HalfOfTheFrameTheCompositorKeeps) {
  constexpr int kScreenMs = 17;  // a 60 Hz screen
  const qint64 nested = 19300 * 1000;
  const KeptCase cases[] = {
      {"nothing learnt yet: the screen's", {}, 8},
      {"the first call alone", {-1}, 8},
      {"at the screen's own pace", {-1, 16700 * 1000, 16600 * 1000, 16700 * 1000}, 8},
      {"a nested compositor at 50 frames a second", {-1, nested, nested, nested}, 10},
      {"frames not asked for among them", {-1, nested, 2 * nested, nested, 3 * nested, 2 * nested, nested}, 10},
      {"a pause of seconds", {-1, nested, 5000 * kMs, nested}, 10},
      {"a compositor at 30 frames a second: too slow to trust", {-1, 33 * kMs, 33 * kMs, 33 * kMs}, 8},
      {"two calls in one frame", {-1, 1 * kMs, 2 * kMs, 1 * kMs}, 8},
      {"a compositor slowing from 60 to 50 frames a second",
       {-1, 16700 * 1000, 16700 * 1000, nested, nested, nested, nested, nested, nested, nested, nested, nested,
        nested, nested, nested, nested, nested, nested, nested, nested, nested},
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::CompositorFrame kept;
    for (const qint64 spacing : c.spacings) kept.AddSpacing(spacing, kScreenMs);
    EXPECT_EQ(kept.HalfMs(kScreenMs), c.halfMs);
  }
}

TEST(CompositorFrame, AFasterScreen) {
  platform::CompositorFrame kept;
  EXPECT_EQ(kept.HalfMs(7), 3);  // 144 Hz, nothing learnt
  for (int i = 0; i < 20; ++i) kept.AddSpacing(6944 * 1000, 7);
  EXPECT_EQ(kept.HalfMs(7), 3);
}

}  // namespace
