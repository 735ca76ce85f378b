#include "platform/replay/replaying_platform.h"

#include <algorithm>
#include <utility>

#include "core/control.h"

namespace kl {
namespace {

using Kind = ReplayEvent::Kind;

// Where the screen says what the game is doing, as the player reads it.
struct ScreenText {
  int row, col;
  std::string_view text;
};
constexpr ScreenText kSaveQuestion{15, 40, "Do you want to save, Y/N"};
constexpr ScreenText kPlayAgain{14, 46, "PLAY AGAIN ....."};

bool shows(const Grid& grid, const ScreenText& text) {
  for (std::size_t i = 0; i < text.text.size(); ++i)
    if (grid.at(text.row, text.col + static_cast<int>(i)).code !=
        static_cast<unsigned char>(text.text[i]))
      return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the end

void GameEndWatch::look() {
  if (last_ == nullptr) return;
  // Two questions, each told from its first cell at almost every look.
  askingToSave_ = shows(*last_, kSaveQuestion);
  askingToPlayAgain_ = shows(*last_, kPlayAgain);
  if (askingToSave_ && ending_ == Ending::playing) ending_ = Ending::saving;
  // Asked to play again without retiring: the ship went down.
  if (askingToPlayAgain_ && ending_ == Ending::playing) ending_ = Ending::sunk;
}

void GameEndWatch::input() {
  look();
  // An input away from the question that ends a game: play goes on, after a
  // failed save or in the next game.
  if ((ending_ == Ending::saving && !askingToSave_) ||
      ((ending_ == Ending::retired || ending_ == Ending::sunk) && !askingToPlayAgain_)) {
    ending_ = Ending::playing;
    retirement_.reset();
  }
}

void GameEndWatch::retired(const Retirement& retirement) {
  ending_ = Ending::retired;
  retirement_ = retirement;
  retirements_.push_back(retirement);
}

// ---------------------------------------------------------------- replaying

ReplayingPlatform::ReplayingPlatform(Replay replay, Platform* output)
    : replay_(std::move(replay)), output_(output) {}

void ReplayingPlatform::expectUsedUp() const {
  if (const ReplayEvent* left = next()) {
    throw ReplayDivergence{"line " + std::to_string(left->line) +
                           ": the game has ended, but the replay's next event is " +
                           describeReplayEvent(*left)};
  }
}

std::string ReplayingPlatform::told(const ReplayDivergence& divergence) const {
  if (gameVersion() == kl::gameVersion()) return divergence.message;
  return divergence.message + " (the replay was recorded by version " + gameVersion() + ")";
}

const ReplayEvent& ReplayingPlatform::take(std::initializer_list<Kind> kinds, const char* asking) {
  if (finished()) throw ReplayEnded{};
  const ReplayEvent& event = replay_.events[at_];
  if (std::find(kinds.begin(), kinds.end(), event.kind) == kinds.end()) {
    throw ReplayDivergence{"line " + std::to_string(event.line) + ": the game " + asking +
                           ", but the replay's next event is " + describeReplayEvent(event)};
  }
  // The console shows its grid before every read of the keyboard, so the
  // grid is then what the player sees; not so before the clock or a file.
  if (event.kind != Kind::clock && event.kind != Kind::fileRead && event.kind != Kind::fileWrite)
    watch_.input();
  quiet_ = 0;
  paused_ = std::exchange(elapsed_, {});
  // A key's pace holds the pauses before it; the time was never shorter.
  const bool key = event.kind == Kind::polledKey || event.kind == Kind::waitedKey ||
                   event.kind == Kind::timedKey;
  addPlayed(key ? std::max<std::chrono::microseconds>(std::chrono::milliseconds(event.delayMillis),
                                                      paused_)
                : paused_);
  // A run of empty polls is given back one poll at a time.
  if (event.kind == Kind::emptyPolls && ++pollsLeft_ < event.count) return event;
  pollsLeft_ = 0;
  ++at_;
  return event;
}

void ReplayingPlatform::addPlayed(std::chrono::microseconds time) {
  // A recording may claim any pace; a thousand years is more than any, and
  // keeps the sum of a file full of the longest far from overflowing.
  constexpr std::chrono::microseconds kLongest = std::chrono::hours(24 * 366 * 1000);
  played_ = std::min(played_ + std::min(time, kLongest), kLongest);
}

void ReplayingPlatform::breakPoint(bool quiet) {
  if (finished()) return;
  const ReplayEvent& event = replay_.events[at_];
  if (event.kind != Kind::breakRequest || event.count != quiet_) {
    if (quiet) ++quiet_;
    return;
  }
  ++at_;
  quiet_ = 0;
  addPlayed(std::exchange(elapsed_, {}));
  throw BreakRequest{};
}

void ReplayingPlatform::pace(const ReplayEvent& key) {
  if (output_ == nullptr) return;
  const std::chrono::microseconds wanted = std::chrono::milliseconds(key.delayMillis);
  // Pauses since the last event took part of the time already; the output
  // sees even a wait of nothing, its moment to look at its own keys.
  output_->sleep(std::max(wanted - paused_, std::chrono::microseconds(0)));
}

void ReplayingPlatform::show(const Grid& grid) {
  watch_.shown(grid);
  if (output_ != nullptr) output_->show(grid);
}

std::optional<Key> ReplayingPlatform::pollKey() {
  breakPoint(false);
  const ReplayEvent& event = take({Kind::emptyPolls, Kind::polledKey}, "polls the keyboard");
  if (event.kind == Kind::emptyPolls) return std::nullopt;
  pace(event);
  return event.key;
}

Key ReplayingPlatform::waitKey() {
  breakPoint(false);
  const ReplayEvent& event = take({Kind::waitedKey}, "waits for a key");
  pace(event);
  return event.key;
}

void ReplayingPlatform::waitForKey() {
  breakPoint(true);
  // The key waited for is taken next, by a poll or a wait.
  if (finished()) throw ReplayEnded{};
  const ReplayEvent& event = replay_.events[at_];
  if (event.kind != Kind::polledKey && event.kind != Kind::waitedKey &&
      event.kind != Kind::breakRequest) {
    throw ReplayDivergence{
        "line " + std::to_string(event.line) +
        ": the game waits for a key to be typed, but the replay's next event is " +
        describeReplayEvent(event)};
  }
}

std::optional<Key> ReplayingPlatform::waitKeyFor(std::chrono::microseconds limit) {
  breakPoint(false);
  const ReplayEvent& event = take({Kind::timedKey, Kind::timedOut}, "waits a while for a key");
  if (event.kind == Kind::timedOut) {
    addPlayed(limit);
    if (output_ != nullptr) output_->sleep(limit);
    return std::nullopt;
  }
  pace(event);
  return event.key;
}

std::int64_t ReplayingPlatform::wallClockMillis() {
  return take({Kind::clock}, "reads the clock").count;
}

void ReplayingPlatform::sleep(std::chrono::microseconds duration) {
  breakPoint(true);
  elapsed_ += duration;
  if (output_ != nullptr) output_->sleep(duration);
}

void ReplayingPlatform::tone(float hertz, std::chrono::microseconds duration) {
  breakPoint(true);
  elapsed_ += duration;
  if (output_ != nullptr) output_->tone(hertz, duration);
}

FileRead ReplayingPlatform::readFile(std::string_view /*name*/, std::size_t limit) {
  const ReplayEvent& event = take({Kind::fileRead}, "reads a file");
  FileRead read{event.status, replay_.texts[event.text].bytes};
  // The game's own limit still holds: a replay cannot hand it more.
  if (read.status == FileStatus::ok && read.bytes.size() > limit) {
    read.status = FileStatus::tooLarge;
    read.bytes.clear();
  }
  return read;
}

FileWrite ReplayingPlatform::replaceFile(std::string_view /*name*/, std::string_view /*bytes*/) {
  const ReplayEvent& event = take({Kind::fileWrite}, "writes a file");
  if (event.status == FileStatus::ok) watch_.saved();
  const ReplayText& text = replay_.texts[event.text];
  return FileWrite{event.status, text.bytes, text.reason};
}

void ReplayingPlatform::recordRetirement(const Retirement& retirement) {
  watch_.retired(retirement);
}

}  // namespace kl
