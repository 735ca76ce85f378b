#pragma once
// A platform that passes every call on to another and writes down what the
// game read from it, enough to give it back exactly: the replay streams to
// a sink as the game goes, one write after each wait for a key, so a game cut
// short leaves a replay good up to its last key. A sink that fails never
// disturbs the game; problem() says why afterwards.
#include <chrono>
#include <functional>
#include <string>

#include "core/platform.h"
#include "platform/replay/replay_format.h"
#include "platform/replay/replay_sink.h"

namespace kl {

class RecordingPlatform final : public Platform {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // replayName goes with each retirement into the hall of fame; clock times
  // the keys (a test's own, or the steady clock).
  RecordingPlatform(Platform& inner, ReplaySink& sink, std::string replayName = {},
                    Clock clock = {});
  // Writes what is still held.
  ~RecordingPlatform() override;
  RecordingPlatform(const RecordingPlatform&) = delete;
  RecordingPlatform& operator=(const RecordingPlatform&) = delete;

  // Writes what is still held; the end of a game.
  void finish();
  // Empty while every event is kept; else why the replay is incomplete.
  const std::string& problem() const { return problem_; }
  // Runs the task once, right after the first frame is shown: upkeep that
  // the player need not wait for to see the game.
  void afterFirstFrame(std::function<void()> task) { afterFirstFrame_ = std::move(task); }

  void show(const Grid& grid) override;
  std::optional<Key> pollKey() override;
  Key waitKey() override;
  void waitForKey() override;
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override;
  std::int64_t wallClockMillis() override;
  void sleep(std::chrono::microseconds duration) override;
  void tone(float hertz, std::chrono::microseconds duration) override;
  FileRead readFile(std::string_view name, std::size_t limit) override;
  FileWrite replaceFile(std::string_view name, std::string_view bytes) override;
  void recordRetirement(const Retirement& retirement) override;

 private:
  void note(ReplayEvent event, const ReplayText& text = {});
  void noteKey(ReplayEvent::Kind kind, const Key& key);
  void flushPolls();
  void write();
  // Runs a call that Ctrl+C may end, noting the break as an event.
  template <typename Call>
  auto breakable(Call call) -> decltype(call());

  Platform& inner_;
  ReplaySink& sink_;
  std::string replayName_;
  Clock clock_;
  std::chrono::steady_clock::time_point last_;
  std::string pending_;
  std::int32_t polls_ = 0;  // empty polls not yet in pending_
  std::int32_t quiet_ = 0;  // sleeps, tones and key waits since the last event
  std::string problem_;
  std::function<void()> afterFirstFrame_;
};

}  // namespace kl
