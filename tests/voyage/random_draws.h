#pragma once
// The console's generator worked out ahead, so a test can choose a seed that
// gives the draws a path needs.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace kl::test {

// The draws of a console whose generator has only ever been seeded, last
// with `seed` (bits 0 to 7 of the state are then still the starting 5).
inline std::vector<float> drawsAfterSeed(int seed, int count) {
  std::uint32_t x = (static_cast<std::uint32_t>(seed) << 8) | 5u;
  std::vector<float> draws;
  for (int i = 0; i < count; ++i) {
    x = (214013u * x + 1744579u) & 0xFFFFFFu;
    draws.push_back(static_cast<float>(x) / 16777216.0f);
  }
  return draws;
}

// The whole number 0 to n - 1 that a draw stands for.
inline int chance(float draw, int n) {
  return static_cast<int>(std::floor(draw * static_cast<float>(n)));
}

// The first seed whose next `count` draws pass the test; -1 when none does.
inline int findSeed(int count, const std::function<bool(const std::vector<float>&)>& wanted) {
  for (int seed = 0; seed <= 65535; ++seed)
    if (wanted(drawsAfterSeed(seed, count))) return seed;
  return -1;
}

}  // namespace kl::test
