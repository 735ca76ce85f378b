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
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/console.h"
#include "flow/program.h"
#include "platform/replay/recording_platform.h"
#include "support/golden_games.h"
#include "support/headless/game_script.h"

namespace kl::test {

// How long the player takes over each key.
inline constexpr std::chrono::milliseconds kHonestPace{600};

// A script played at its pace, each clock reading the time of day. The
// reading must have the effect the script's reading has where the game reads
// it (news or not, the pirates or not, a price row or none; which row is
// left to chance); when it has not, the player should have waited longer
// before the last key.
class PacedPlatform final : public ScriptedPlatform, public GameWatcher {
 public:
  // The reading at `reading` came too soon: wait at least `by` longer
  // before `key` (the last key before it), or give up when there is none.
  struct TooSoon {
    std::optional<std::size_t> key;
    std::size_t reading;
    std::chrono::milliseconds by;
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
    if (effect(scripted, role) != effect(honest, role)) {
      // The first moment this reading would have its effect; the readings
      // after it may want more.
      std::int64_t by = 1;
      while (by < 60'000 && effect(scripted, role) != effect(honest + by, role)) ++by;
      throw TooSoon{keys_ == 0 ? std::nullopt : std::optional<std::size_t>(keys_ - 1), readings_,
                    std::chrono::milliseconds(by)};
    }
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
  constexpr std::chrono::milliseconds kLongest{60'000};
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
      waits[*soon.key] += soon.by;
      if (waits[*soon.key] > kLongest)
        throw ScriptError("no wait of under a minute before key " + std::to_string(*soon.key + 1) +
                          " gives clock reading " + std::to_string(soon.reading + 1) +
                          " its effect");
    }
  }
}

// The replay with its Nth clock reading (from 1) moved on by `by` ms.
inline std::string moveClock(std::string replay, int nth, long long by) {
  int seen = 0;
  for (std::size_t at = 0; at < replay.size(); ++at) {
    // A reading is a word of its own, after a blank or a line end.
    const bool wordStart = at > 0 && (replay[at - 1] == ' ' || replay[at - 1] == '\n');
    if (!wordStart || replay[at] != 'c' || ++seen < nth) continue;
    std::size_t end = at + 1;
    while (end < replay.size() && replay[end] >= '0' && replay[end] <= '9') ++end;
    const long long reading = std::stoll(replay.substr(at + 1, end - at - 1));
    return replay.replace(at + 1, end - at - 1, std::to_string(reading + by));
  }
  throw std::runtime_error("the recording has fewer clock readings");
}

// An honest game's recording and the save it wrote, each made once. A
// script's line "#! resumes NAME" starts it with the save file that NAME's
// game wrote, as a second sitting does.
class HonestGames {
 public:
  explicit HonestGames(std::filesystem::path folder) : folder_(std::move(folder)) {}

  struct Made {
    std::string replay, saved;
  };
  const Made& made(const std::string& name) {
    if (const auto found = made_.find(name); found != made_.end()) return found->second;
    if (!making_.insert(name).second) throw std::runtime_error("resumes itself");
    const std::string text = readWholeFile(folder_ / (name + ".script"));
    GameScript script = parseGameScript(text);
    if (const std::size_t at = text.find("#! resumes "); at != std::string::npos) {
      const std::size_t from = at + std::string_view("#! resumes ").size();
      const std::string other = text.substr(from, text.find('\n', from) - from);
      script.files.emplace_back(kSaveFileName, made(other).saved);
    }
    Made game;
    game.replay = recordHonestly(script, &game.saved);
    if (const std::size_t at = text.find("#! move-clock "); at != std::string::npos) {
      int nth = 0;
      long long by = 0;
      if (std::sscanf(text.c_str() + at, "#! move-clock %d %lld", &nth, &by) != 2)
        throw std::runtime_error("#! move-clock N MS");
      game.replay = moveClock(game.replay, nth, by);
    }
    return made_[name] = std::move(game);
  }

 private:
  std::filesystem::path folder_;
  std::map<std::string, Made> made_;
  std::set<std::string> making_;
};

}  // namespace kl::test
