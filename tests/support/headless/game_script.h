#pragma once
// A whole game as a script of what the player does: the keys, the timed waits
// that run out, the clock's readings and how each write goes. Scripts are
// text, so a game can be kept in a file, read and changed by hand:
//
//   # a comment, to the end of the line
//   start 21:00:00        the time of day when the program starts
//   file NAM$.DAT "..."   a file in the save folder before the program starts
//   "\rTAI\rN\rN\r"       keys, one a byte (escapes \r \n \t \\ \" \xHH)
//   @17                   the next clock reading: the clock has moved on to
//                         the next moment whose seconds read 17
//   timeout               the next timed wait for a key runs out
//   ext 75                a key without a character, by its scan code (Left)
//   break                 Ctrl+C, where the game next looks for a key
//   write disk-full "/home/tai" "No space left on device"
//                         the next write fails so (also: write ok,
//                         write write-protected|io-error|not-found|too-large)
//
// Keys, clock readings and writes are three queues: only the order within
// each counts, so a script may interleave them to read like the game.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/headless/headless_platform.h"

namespace kl::test {

// A script that does not parse, or a game that asks for something other than
// what its script holds next.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the player does where the game looks for a key.
struct ScriptKey {
  enum class Kind { key, timeout, breakRequest };
  Kind kind = Kind::key;
  Key key;
  friend bool operator==(const ScriptKey&, const ScriptKey&) = default;
};

struct GameScript {
  std::vector<ScriptKey> keys;
  std::vector<int> clockSeconds;
  std::vector<FileWrite> writes;
  std::vector<std::pair<std::string, std::string>> files;
  std::int64_t startMillis = 12 * 3600 * 1000;
};

GameScript parseGameScript(std::string_view text);

// Plays a script: its keys, timeouts and breaks, its clock, its writes' outcomes. A
// write with no outcome scripted goes to the save folder as on the headless
// platform. Running out of keys or clock readings is ScriptExhausted.
class ScriptedPlatform : public HeadlessPlatform {
 public:
  explicit ScriptedPlatform(const GameScript& script);

  std::size_t keysLeft() const { return keys_.size(); }
  std::size_t clockReadingsLeft() const { return clock_.size(); }
  std::size_t writesLeft() const { return writes_.size(); }

  std::optional<Key> pollKey() override;
  Key waitKey() override;
  void waitForKey() override;
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override;
  std::int64_t wallClockMillis() override;
  FileWrite replaceFile(std::string_view name, std::string_view bytes) override;

 private:
  // A break at the front is taken, as BreakRequest.
  void takeBreak();

  std::deque<ScriptKey> keys_;
  std::deque<int> clock_;
  std::deque<FileWrite> writes_;
  std::int64_t clockNow_;
};

// The time of day after `from` (strictly) whose seconds read `seconds`.
std::int64_t nextClockReading(std::int64_t from, int seconds);

}  // namespace kl::test
