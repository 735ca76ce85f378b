/*
 * Steps a 24-bit linear congruential state and scales it to a float below 1.
 */
#include "core/chance.h"

namespace kl {

float Generator::draw() {
  state_ = (214013u * state_ + 1744579u) & 0xFFFFFFu;
  return static_cast<float>(state_) / 16777216.0f;
}

void Generator::seed(int seed) {
  state_ = (state_ & 0xFFu) | ((static_cast<std::uint32_t>(seed) & 0xFFFFu) << 8);
}

}  // namespace kl
