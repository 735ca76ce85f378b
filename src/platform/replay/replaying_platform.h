#pragma once
// A platform that gives a replay's inputs back to the game in their order.
// The grid, pauses and tones go to an output platform when there is one (a
// screen to watch on, at the recorded pace) and nowhere otherwise. Nothing
// is read from or written to disk: file reads and writes give what they gave
// when the game was recorded.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"
#include "platform/replay/replay_format.h"

namespace kl {

// The game asked for something other than what the replay holds next: a
// replay of another version, or one edited by hand.
struct ReplayDivergence {
  std::string message;
};

// The game asked for more than the replay holds: the recording ends here.
struct ReplayEnded {};

// How a game ended, as seen from the platform's side: what the screen showed
// and which files and retirements went through it.
class GameEndWatch {
 public:
  enum class Ending { playing, saving, saved, retired, sunk };

  // The grid stays the console's own: it is read only when it counts.
  void shown(const Grid& grid) { last_ = &grid; }
  // Before each key, empty poll or timed wait given to the game, when the
  // grid is as the player sees it.
  void input();
  // What the screen shown last says; at the end, before the results are read.
  void look();
  // A write that went well, which ends the game only at the save question:
  // a resume writes too.
  void saved() {
    if (ending_ == Ending::saving) ending_ = Ending::saved;
  }
  void retired(const Retirement& retirement);

  Ending ending() const { return ending_; }
  // The retirement of the game now ending, if it ended so.
  const std::optional<Retirement>& retirement() const { return retirement_; }
  // Every retirement of the replay's games, in order.
  const std::vector<Retirement>& retirements() const { return retirements_; }

 private:
  Ending ending_ = Ending::playing;
  const Grid* last_ = nullptr;
  bool askingToSave_ = false;
  bool askingToPlayAgain_ = false;
  std::optional<Retirement> retirement_;
  std::vector<Retirement> retirements_;
};

class ReplayingPlatform final : public Platform {
 public:
  explicit ReplayingPlatform(Replay replay, Platform* output = nullptr);

  // Whether every event was given back.
  bool finished() const { return at_ == replay_.events.size(); }
  // The first event not given back; null when finished.
  const ReplayEvent* next() const { return finished() ? nullptr : &replay_.events[at_]; }
  const GameEndWatch& watch() const { return watch_; }
  // Reads the last screen into watch(): once the game has ended.
  void lookAtTheEnd() { watch_.look(); }
  const std::string& gameVersion() const { return replay_.gameVersion; }
  // The time the recording says has passed from its start to the last event
  // given back: each key's pace, and before any other event the game's own
  // pauses, tones and timed waits since the event before.
  std::chrono::microseconds played() const { return played_; }
  // Throws the divergence of a game that ended before the replay's last event.
  void expectUsedUp() const;
  // The divergence's message, naming the version that recorded the replay
  // where it is not this one.
  std::string told(const ReplayDivergence& divergence) const;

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
  // Kept for the result; the hall of fame has it already.
  void recordRetirement(const Retirement& retirement) override;

 private:
  // The next event, which must be one of the kinds the game can take here;
  // asking names what the game asks for, for the message.
  const ReplayEvent& take(std::initializer_list<ReplayEvent::Kind> kinds, const char* asking);
  void addPlayed(std::chrono::microseconds time);
  // Throws BreakRequest when the replay's break comes at this call.
  void breakPoint(bool quiet);
  // Waits out the player's time before the key, as far as pauses have not.
  void pace(const ReplayEvent& key);

  Replay replay_;
  Platform* output_;
  std::size_t at_ = 0;
  std::int32_t pollsLeft_ = 0;            // of the run being given back
  std::int32_t quiet_ = 0;                // sleeps, tones and key waits since the last event
  std::chrono::microseconds elapsed_{0};  // recorded time since the last event
  std::chrono::microseconds paused_{0};   // that time, before the event taken
  std::chrono::microseconds played_{0};
  GameEndWatch watch_;
};

}  // namespace kl
