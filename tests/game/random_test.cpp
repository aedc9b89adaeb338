// The pseudo-random generator: a fixed seed for tests, a clock reseed otherwise.
#include <vector>

#include <gtest/gtest.h>

#include "platform/random.h"

using namespace platform;

namespace {

// Checks that a test seed overrides Randomize, that without one each Randomize call gives a new
// sequence, and that Random(n) stays within 0 to n - 1; the generator is shared by the whole
// process, so each test sets its own seed and leaves none behind.
std::vector<int> Draws(int count) {
  std::vector<int> result;
  for (int i = 0; i < count; ++i) result.push_back(Random(1 << 30));
  return result;
}

TEST(RandomTest, AFixedSeedRepeatsItsSequenceWhateverRandomizeSays) {
  SetRandomSeedForTesting(7);
  Randomize();
  const std::vector<int> first = Draws(5);
  SetRandomSeedForTesting(7);
  Randomize();
  EXPECT_EQ(Draws(5), first);
  SetRandomSeedForTesting(std::nullopt);
}

TEST(RandomTest, RandomizeReseedsAtEveryCall) {
  SetRandomSeedForTesting(7);
  const std::vector<int> seeded = Draws(5);
  SetRandomSeedForTesting(7);
  SetRandomSeedForTesting(std::nullopt);
  Randomize();
  const std::vector<int> first = Draws(5);
  Randomize();
  const std::vector<int> second = Draws(5);
  EXPECT_NE(first, seeded);
  EXPECT_NE(first, second);
  // With the clock standing still, every call starts the same sequence
  // again: a generator seeded once would go on with the first one instead.
  RestartRandomForTesting(1'734'000'000'123'456'789);
  Randomize();
  const std::vector<int> atOneReading = Draws(5);
  Randomize();
  EXPECT_EQ(Draws(5), atOneReading);
  RestartRandomForTesting(std::nullopt);
}

TEST(RandomTest, DrawsCoverZeroToNMinusOne) {
  SetRandomSeedForTesting(11);
  for (int n : {1, 2, 3, 30, 100}) {
    std::vector<int> seen(static_cast<std::size_t>(n), 0);
    // Each value is expected about 200 times, so the floor of 100 leaves wide room for chance.
    for (int i = 0; i < 200 * n; ++i) {
      const int r = Random(n);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, n);
      ++seen[static_cast<std::size_t>(r)];
    }
    for (int k = 0; k < n; ++k) EXPECT_GT(seen[static_cast<std::size_t>(k)], 100) << k << " of " << n;
  }
  EXPECT_EQ(Random(0), 0);
  SetRandomSeedForTesting(std::nullopt);
}

}  // namespace
