#pragma once
// Games recorded at an honest pace: the clock the game reads is the time of
// day its play has reached, keys come at a player's pace, and the player
// waits at a question for the moment the script's clock reading asks for,
// as a patient player can. Such recordings rank; the golden games, which
// choose their clock readings freely, do not. tests/replays/honest/ keeps
// them (kl_golden --honest makes them again).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/console.h"
#include "flow/program.h"
#include "platform/replay/recording_platform.h"
#include "support/headless/game_script.h"

namespace kl::test {

// How long the player takes over each key.
inline constexpr std::chrono::milliseconds kHonestPace{600};

// A script played at its pace, each clock reading the time of day. The
// reading must have the effect the script's reading has where the game reads
// it (news or not, the pirates or not, a price row or none; which row is
// left to chance);
// when it has not, the player should have waited longer before the last key.
class PacedPlatform final : public ScriptedPlatform, public GameWatcher {
 public:
  // The reading at `reading` came too soon: wait longer before `key` (the
  // last key before it), or give up when there is none.
  struct TooSoon {
    std::optional<std::size_t> key;
    std::size_t reading;
  };

  PacedPlatform(const GameScript& script, const std::vector<std::chrono::microseconds>& waits)
      : ScriptedPlatform(script), waits_(waits), start_(script.startMillis) {
    keepRecords(false);
  }

  void gameBegins(const GameState& state) override { state_ = &state; }

  FileWrite replaceFile(std::string_view name, std::string_view bytes) override {
    FileWrite written = ScriptedPlatform::replaceFile(name, bytes);
    if (written.status == FileStatus::ok) saved_ = bytes;
    return written;
  }
  // The last file written whole: the save a later game may resume.
  const std::string& saved() const { return saved_; }

  std::optional<Key> pollKey() override {
    const std::optional<Key> key = ScriptedPlatform::pollKey();
    if (key) {
      passTime(kHonestPace);
      if (keys_ < waits_.size()) passTime(waits_[keys_]);
      ++keys_;
    }
    return key;
  }

  std::int64_t wallClockMillis() override {
    const std::int64_t scripted = ScriptedPlatform::wallClockMillis();
    const std::int64_t honest =
        (start_ + std::chrono::duration_cast<std::chrono::milliseconds>(now()).count()) %
        (24LL * 3600 * 1000);
    // Which of the month's readings this is: the prices' first, then at sea
    // the pirates', then the news.
    const float month = state_ != nullptr ? state_->month : 0;
    const float year = state_ != nullptr ? state_->year : 0;
    if (month != month_ || year != year_) {
      month_ = month;
      year_ = year;
      inMonth_ = 0;
      atSea_ = state_ != nullptr && state_->location == port::atSea;
    }
    const int role = inMonth_ == 0 ? 0 : (inMonth_ == 1 && atSea_ ? 1 : 2);
    ++inMonth_;
    if (effect(scripted, role) != effect(honest, role))
      throw TooSoon{keys_ == 0 ? std::nullopt : std::optional<std::size_t>(keys_ - 1), readings_};
    ++readings_;
    return honest;
  }

 private:
  // The seconds as the game reads them, and what they do in the role.
  static int effect(std::int64_t millis, int role) {
    const std::int64_t seconds = ((millis / 10 + 50) / 100) % 60;
    // The price row is the player's luck, a script's trades take what comes;
    // but 8 and 9 choose no row, and the last port's prices stay.
    if (role == 0) return seconds % 10 >= 8;
    if (role == 1) return seconds == 30;
    return seconds < 6;
  }

  const std::vector<std::chrono::microseconds>& waits_;
  std::int64_t start_;
  std::size_t keys_ = 0;
  std::size_t readings_ = 0;
  const GameState* state_ = nullptr;
  float month_ = -1, year_ = -1;
  int inMonth_ = 0;
  bool atSea_ = false;
  std::string saved_;
};

// The script's game recorded at an honest pace: each wait the shortest that
// gives every clock reading its effect, found by playing again from the
// start. Throws ScriptError when no wait of under a minute does.
// `saved`, when given, gets the last file the game wrote whole.
inline std::string recordHonestly(const GameScript& script, std::string* saved = nullptr) {
  std::vector<std::chrono::microseconds> waits;
  constexpr std::chrono::milliseconds kStep{100}, kLongest{60'000};
  for (;;) {
    PacedPlatform player(script, waits);
    MemorySink sink;
    try {
      RecordingPlatform recorder(
          player, sink, "", [&] { return std::chrono::steady_clock::time_point{} + player.now(); });
      Console con(recorder);
      try {
        playProgram(con, &player);
      } catch (const ScriptExhausted&) {
      }
      recorder.finish();
      if (saved != nullptr) *saved = player.saved();
      return sink.bytes();
    } catch (const PacedPlatform::TooSoon& soon) {
      if (!soon.key)
        throw ScriptError("clock reading " + std::to_string(soon.reading + 1) +
                          " comes before any key: no wait can give it its effect");
      if (waits.size() <= *soon.key) waits.resize(*soon.key + 1);
      waits[*soon.key] += kStep;
      if (waits[*soon.key] > kLongest)
        throw ScriptError("no wait of under a minute before key " + std::to_string(*soon.key + 1) +
                          " gives clock reading " + std::to_string(soon.reading + 1) +
                          " its effect");
    }
  }
}

}  // namespace kl::test
