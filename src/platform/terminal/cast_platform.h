#pragma once
// A screen that is a file: every grid shown becomes the renderer's bytes for
// it, timed by the game's own clock of pauses, tones and the player's pace, as
// an asciicast v2 recording of an 80x25 terminal. Nothing waits in real time.
#include <chrono>
#include <ostream>
#include <string>

#include "core/platform.h"
#include "platform/terminal/renderer.h"

namespace kl {

class CastPlatform final : public Platform {
 public:
  // Players shorten any stillness longer than this.
  static constexpr double kIdleTimeLimit = 3.0;  // seconds

  // Writes the header line at once.
  explicit CastPlatform(std::ostream& out);

  void show(const Grid& grid) override;
  void sleep(std::chrono::microseconds duration) override { now_ += duration; }
  void tone(float /*hertz*/, std::chrono::microseconds duration) override { now_ += duration; }

  // The game's inputs come from the replay; none come from here.
  std::optional<Key> pollKey() override { return std::nullopt; }
  Key waitKey() override { return Key{'\r', 0}; }
  void waitForKey() override {}
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override {
    now_ += limit;
    return std::nullopt;
  }
  std::int64_t wallClockMillis() override { return 0; }
  FileRead readFile(std::string_view, std::size_t) override { return {FileStatus::notFound, {}}; }
  FileWrite replaceFile(std::string_view, std::string_view) override {
    return {FileStatus::writeProtected, {}, {}};
  }

  std::chrono::microseconds now() const { return now_; }

 private:
  std::ostream& out_;
  Renderer renderer_;
  std::string bytes_;
  std::chrono::microseconds now_{0};
};

// A JSON string's body for the bytes: quotes, backslashes and control codes
// escaped, everything else (the renderer's UTF-8) as it is.
std::string jsonStringBody(std::string_view bytes);

}  // namespace kl
