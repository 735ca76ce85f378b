#include "platform/replay/watching_platform.h"

#include <algorithm>
#include <cmath>

#include "core/control.h"

namespace kl {
namespace {

// The speeds + and - step through: halves and doubles, and past the
// fastest, as fast as can be (0).
constexpr double kSlowest = 1.0 / 16;
constexpr double kFastest = 64;

// The screen's call, with its Ctrl+C turned into the watcher's end.
template <class Call>
auto unbroken(Call call) {
  try {
    return call();
  } catch (const BreakRequest&) {
    throw WatchEnded{true};
  }
}

}  // namespace

WatchingPlatform::WatchingPlatform(Platform& screen, double speed, Clock clock)
    : screen_(screen),
      speed_(speed < 0 ? 1 : speed),
      clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {}

void WatchingPlatform::steer(const Key& key) {
  switch (key.code) {
    case ' ':
      paused_ = !paused_;
      break;
    case '+':
      if (speed_ > 0) speed_ = speed_ >= kFastest ? 0 : speed_ * 2;
      break;
    case '-':
      speed_ = speed_ == 0 ? kFastest : std::max(kSlowest, speed_ / 2);
      break;
    case 'q':
    case 'Q':
      throw WatchEnded{};
    default:
      break;
  }
}

void WatchingPlatform::sleep(std::chrono::microseconds duration) {
  unbroken([&] { waitSteered(duration); });
}

void WatchingPlatform::waitSteered(std::chrono::microseconds duration) {
  // What is left to wait, in the recorded game's time.
  double left = static_cast<double>(duration.count());
  for (;;) {
    if (paused_) {
      steer(screen_.waitKey());
      continue;
    }
    // Even a wait of nothing looks at the watcher's keys.
    const double wait = speed_ == 0 ? 0 : std::max(0.0, left / speed_);
    const auto start = clock_();
    const std::optional<Key> key =
        screen_.waitKeyFor(std::chrono::microseconds(std::llround(wait)));
    const auto took = std::chrono::duration<double, std::micro>(clock_() - start).count();
    // No key: the screen waited its whole limit.
    if (!key) return;
    left -= took * speed_;
    steer(*key);
    if (left <= 0 && !paused_) return;
  }
}

void WatchingPlatform::tone(float hertz, std::chrono::microseconds duration) {
  if (speed_ == 1 && !paused_) {
    unbroken([&] { screen_.tone(hertz, duration); });
  } else {
    sleep(duration);
  }
}

std::optional<Key> WatchingPlatform::pollKey() {
  return unbroken([&] { return screen_.pollKey(); });
}

Key WatchingPlatform::waitKey() {
  return unbroken([&] { return screen_.waitKey(); });
}

void WatchingPlatform::waitForKey() {
  unbroken([&] { screen_.waitForKey(); });
}

std::optional<Key> WatchingPlatform::waitKeyFor(std::chrono::microseconds limit) {
  return unbroken([&] { return screen_.waitKeyFor(limit); });
}

}  // namespace kl
