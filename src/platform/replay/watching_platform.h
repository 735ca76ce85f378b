#pragma once
// The screen a replay is watched on: pauses and the player's pace are slept
// at the chosen speed, and the watcher's own keys steer it meanwhile: space
// pauses and goes on, + and - change the speed, q ends. Ctrl+C ends the
// watching too: it is the watcher's, never a break in the recorded game.
#include <chrono>
#include <functional>
#include <optional>

#include "core/platform.h"

namespace kl {

// The watcher pressed q, or Ctrl+C (broken).
struct WatchEnded {
  bool broken = false;
};

class WatchingPlatform final : public Platform {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // speed: so many times faster, 0 as fast as the screen allows.
  WatchingPlatform(Platform& screen, double speed, Clock clock = {});

  double speed() const { return speed_; }
  bool paused() const { return paused_; }

  // The grid stays the console's own; it goes to the screen at the next wait
  // that lasts, or once a frame while the game runs on without waiting.
  void show(const Grid& grid) override { shown_ = &grid; }
  // The grid last shown, to the screen now: at the end of a replay, which no
  // wait follows, while the console is still there.
  void showLast();
  // Waits the recorded time divided by the speed, reading the watcher's keys.
  void sleep(std::chrono::microseconds duration) override;
  // Sounds only at the recorded pace; faster, it is only its time.
  void tone(float hertz, std::chrono::microseconds duration) override;

  // The game's inputs come from the replay: these only pass on.
  std::optional<Key> pollKey() override;
  Key waitKey() override;
  void waitForKey() override;
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override;
  std::int64_t wallClockMillis() override { return screen_.wallClockMillis(); }
  FileRead readFile(std::string_view name, std::size_t limit) override {
    return screen_.readFile(name, limit);
  }
  FileWrite replaceFile(std::string_view name, std::string_view bytes) override {
    return screen_.replaceFile(name, bytes);
  }

 private:
  void steer(const Key& key);
  void waitSteered(std::chrono::microseconds duration);

  Platform& screen_;
  double speed_;
  Clock clock_;
  bool paused_ = false;
  const Grid* shown_ = nullptr;
  // When the screen was last drawn and its keys looked at.
  std::optional<std::chrono::steady_clock::time_point> lastLook_;
};

}  // namespace kl
