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
// Waits of nothing in a row (as fast as can be, or keys typed in a burst)
// draw the screen and look at the watcher's keys once a frame, not at every
// one: a long run of them would otherwise cost the terminal's calls each.
constexpr std::chrono::microseconds kFrame(16667);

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

void WatchingPlatform::showLast() {
  if (shown_ != nullptr) screen_.show(*shown_);
  shown_ = nullptr;
}

void WatchingPlatform::sleep(std::chrono::microseconds duration) {
  unbroken([&] { waitSteered(duration); });
}

void WatchingPlatform::waitSteered(std::chrono::microseconds duration) {
  // What is left to wait, in the recorded game's time.
  double left = static_cast<double>(duration.count());
  for (;;) {
    if (paused_) {
      showLast();
      steer(screen_.waitKey());
      continue;
    }
    // Even a wait of nothing looks at the watcher's keys, once a frame.
    const double wait = speed_ == 0 ? 0 : std::max(0.0, left / speed_);
    const auto limit = std::chrono::microseconds(std::llround(wait));
    const auto start = clock_();
    if (limit.count() == 0 && lastLook_ && start - *lastLook_ < kFrame) return;
    lastLook_ = start;
    showLast();
    const std::optional<Key> key = screen_.waitKeyFor(limit);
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
    showLast();
    unbroken([&] { screen_.tone(hertz, duration); });
  } else {
    sleep(duration);
  }
}

std::optional<Key> WatchingPlatform::pollKey() {
  showLast();
  return unbroken([&] { return screen_.pollKey(); });
}

Key WatchingPlatform::waitKey() {
  showLast();
  return unbroken([&] { return screen_.waitKey(); });
}

void WatchingPlatform::waitForKey() {
  showLast();
  unbroken([&] { screen_.waitForKey(); });
}

std::optional<Key> WatchingPlatform::waitKeyFor(std::chrono::microseconds limit) {
  showLast();
  return unbroken([&] { return screen_.waitKeyFor(limit); });
}

}  // namespace kl
