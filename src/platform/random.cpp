/*
 * Keeps one 64-bit Mersenne Twister for the whole process. Draws and reseeding all work on it, so
 * the last seed decides every number that follows.
 */
#include "platform/random.h"

#include <chrono>
#include <random>

namespace platform {
namespace {

std::mt19937_64& Engine() {
  static std::mt19937_64 engine;  // default seed until the first Randomize
  return engine;
}

bool seedFixed = false;
std::optional<std::uint64_t> clockForTesting;

}  // namespace

void Randomize() {
  if (seedFixed) return;
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  Engine().seed(clockForTesting.value_or(static_cast<std::uint64_t>(now)));
}

int Random(int n) {
  if (n <= 0) return 0;
  // Both bounds of the distribution are inclusive, so n = 6 gives 0 to 5.
  return std::uniform_int_distribution<int>(0, n - 1)(Engine());
}

void SetRandomSeedForTesting(std::optional<std::uint64_t> seed) {
  seedFixed = seed.has_value();
  if (seed) Engine().seed(*seed);
}

void RestartRandomForTesting(std::optional<std::uint64_t> clockReading) {
  clockForTesting = clockReading;
  Engine() = std::mt19937_64();
}

}  // namespace platform
