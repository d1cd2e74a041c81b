#pragma once

#include <cstdint>

// A fixed pseudo-random value per key (a splitmix step), so that every run of
// the benchmark builds the same graphs.
inline std::uint64_t stableMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The same, as a double in [0, 1).
inline double stableUnit(std::uint64_t x) { return static_cast<double>(stableMix(x) >> 11) * 0x1.0p-53; }
