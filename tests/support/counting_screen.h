#pragma once
#include <chrono>
#include <optional>

#include "core/grid.h"
#include "support/headless/headless_platform.h"

namespace kl::test {

// A headless screen that counts what it is asked for: the grids shown and
// the timed waits for a key.
class CountingScreen final : public HeadlessPlatform {
 public:
  int shows = 0, waits = 0;
  void show(const Grid& grid) override {
    ++shows;
    HeadlessPlatform::show(grid);
  }
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override {
    ++waits;
    return HeadlessPlatform::waitKeyFor(limit);
  }
};

}  // namespace kl::test
