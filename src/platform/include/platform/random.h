// The pseudo-random generator the game draws from.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

/// Reseeds the generator from a high-resolution clock. Every call reseeds,
/// unless a test has fixed the seed.
void Randomize();

/// A uniformly distributed integer from 0 to n − 1; 0 when n is not positive.
int Random(int n);

/// For tests: seeds the generator with `seed` and makes Randomize do nothing
/// until the seed is cleared again with std::nullopt.
void SetRandomSeedForTesting(std::optional<std::uint64_t> seed);

/// For tests: puts the generator back as the program starts it, and makes
/// Randomize read `clockReading` instead of the clock until called again
/// with std::nullopt, so that a test can play two program starts.
void RestartRandomForTesting(std::optional<std::uint64_t> clockReading);

}  // namespace platform
