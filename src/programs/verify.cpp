#include "programs/verify.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/console.h"
#include "flow/program.h"
#include "platform/replay/replaying_platform.h"
#include "programs/sha256.h"

namespace kl {
namespace {

using std::chrono::microseconds;

// The replay asked for more than the budget allows.
struct OverBudget {
  std::string why;
};

constexpr std::int64_t kDayMicros = 24LL * 3600 * 1000 * 1000;
// How far a clock reading may stray from the time the paces say had passed
// since the reading before: a key's pace is kept to the millisecond, and a
// real clock and a steady one drift apart a little.
constexpr std::int64_t kClockSlackMicros = 1000 * 1000;
// The processor time is looked at once in so many calls: cheap, and often
// enough that a replay built to be slow is stopped soon after its budget.
constexpr unsigned kCallsBetweenCpuChecks = 256;

microseconds threadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return microseconds(static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000);
}

// A save file as a game resumes it: its first line, the record read back.
// A resume appends a line behind it, which changes nothing of what a later
// resume of the same file reads.
std::string_view savedRecord(std::string_view bytes) {
  const std::size_t end = bytes.find('\n');
  return end == std::string_view::npos ? bytes : bytes.substr(0, end + 1);
}

// Stands between the game and the replay: watches the game's own state as
// it calls the platform, keeps the budget, and checks each clock reading
// against the time the paces say has passed.
class Verifier final : public Platform, public GameWatcher {
 public:
  Verifier(ReplayingPlatform& replay, const VerifyBudget& budget)
      : replay_(replay), budget_(budget), cpuStart_(threadCpuTime()) {}

  std::vector<GameRecord>& games() { return games_; }
  std::vector<std::string>& savesWritten() { return saves_; }

  // The game now ending, as the last call left it.
  void endGame(const std::string& ending) {
    if (games_.empty()) return;
    GameRecord& game = games_.back();
    if (game.ending.empty()) game.ending = ending;
    const bool retired = game.ending == "retired" && retiredAt_;
    if (retired) {
      game.month = retiredAt_->month;
      game.year = retiredAt_->year;
    }
    game.netWorth = game.cash - game.debt + game.bank;
    if (game.begun) {
      const double months = (static_cast<double>(game.year) - 1850) * 12 + game.month - 1;
      game.monthsPlayed = static_cast<int>(
          std::clamp(std::floor(months), 0.0, double{std::numeric_limits<int>::max()}));
    }
    game.playSeconds = static_cast<double>((replay_.played() - gameStart_).count()) / 1e6;
    live_ = nullptr;
    retiredAt_.reset();
  }

  void gameBegins(const GameState& state) override {
    // Only a yes to PLAY AGAIN, after a sinking or a retirement, begins another.
    if (!games_.empty())
      endGame(replay_.watch().ending() == GameEndWatch::Ending::retired ? "retired" : "sunk");
    games_.emplace_back();
    live_ = &state;
    gameStart_ = replay_.played();
    readSeen_ = false;
  }

  void show(const Grid& grid) override { replay_.show(grid); }
  std::optional<Key> pollKey() override {
    input();
    return replay_.pollKey();
  }
  Key waitKey() override {
    input();
    return replay_.waitKey();
  }
  void waitForKey() override {
    call();
    replay_.waitForKey();
  }
  std::optional<Key> waitKeyFor(microseconds limit) override {
    input();
    return replay_.waitKeyFor(limit);
  }
  std::int64_t wallClockMillis() override {
    input();
    const std::int64_t reading = replay_.wallClockMillis();
    const microseconds played = replay_.played();
    GameRecord& game = games_.back();
    game.begun = true;
    if (reading < 0 || reading * 1000 >= kDayMicros) game.clockAgrees = false;
    if (lastReading_) {
      // Across midnight the clock starts again from 0: the difference counts
      // modulo a day, so that a day of waiting gains nothing either.
      std::int64_t off =
          ((reading - *lastReading_) * 1000 - (played - lastPlayed_).count()) % kDayMicros;
      if (off < 0) off += kDayMicros;
      if (off > kClockSlackMicros && off < kDayMicros - kClockSlackMicros) game.clockAgrees = false;
    }
    lastReading_ = reading;
    lastPlayed_ = played;
    return reading;
  }
  void sleep(microseconds duration) override {
    call();
    replay_.sleep(duration);
  }
  void tone(float hertz, microseconds duration) override {
    call();
    replay_.tone(hertz, duration);
  }
  FileRead readFile(std::string_view name, std::size_t limit) override {
    input();
    FileRead read = replay_.readFile(name, limit);
    // The first read of a game is the resume's look at the save; a missing
    // file resumes as a new game.
    if (!readSeen_ && read.status == FileStatus::ok)
      games_.back().resumedFrom = sha256Hex(savedRecord(read.bytes));
    readSeen_ = true;
    return read;
  }
  FileWrite replaceFile(std::string_view name, std::string_view bytes) override {
    input();
    FileWrite written = replay_.replaceFile(name, bytes);
    // Only the save question's write counts: a resume writes too.
    if (written.status == FileStatus::ok && replay_.watch().ending() == GameEndWatch::Ending::saved)
      saves_.push_back(sha256Hex(savedRecord(bytes)));
    return written;
  }
  void recordRetirement(const Retirement& retirement) override {
    call();
    look();
    retiredAt_ = retirement;
    replay_.recordRetirement(retirement);
  }

 private:
  // Every call: the processor time, now and then.
  void call() {
    if (++calls_ % kCallsBetweenCpuChecks != 0 || budget_.maxCpu.count() == 0) return;
    if (threadCpuTime() - cpuStart_ > budget_.maxCpu)
      throw OverBudget{"more than " + std::to_string(budget_.maxCpu.count()) +
                       " ms of processor time"};
  }

  // An input the game takes: counted, and the state looked at as it is now.
  void input() {
    call();
    if (budget_.maxEvents != 0 && ++events_ > budget_.maxEvents)
      throw OverBudget{"more than " + std::to_string(budget_.maxEvents) + " events"};
    look();
  }

  void look() {
    if (live_ == nullptr) return;
    const GameState& s = *live_;
    GameRecord& game = games_.back();
    if (game.name != s.playerName) game.name = s.playerName;
    // A month begun moves the date on; the date a new game or a resume sets
    // moves it from nothing.
    if ((s.month != game.month || s.year != game.year) && (game.month != 0 || game.year != 0)) {
      if (budget_.maxMonths != 0 && ++months_ > budget_.maxMonths)
        throw OverBudget{"more than " + std::to_string(budget_.maxMonths) + " months"};
    }
    game.month = s.month;
    game.year = s.year;
    game.cash = s.cash;
    game.bank = s.bankBalance;
    game.debt = s.debt;
  }

  ReplayingPlatform& replay_;
  VerifyBudget budget_;
  microseconds cpuStart_;
  unsigned calls_ = 0;
  std::size_t events_ = 0;
  int months_ = 0;
  const GameState* live_ = nullptr;
  std::vector<GameRecord> games_;
  std::vector<std::string> saves_;
  std::optional<Retirement> retiredAt_;
  microseconds gameStart_{0};
  bool readSeen_ = false;
  std::optional<std::int64_t> lastReading_;
  microseconds lastPlayed_{0};
};

std::string wholeNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", std::floor(value));
  return text;
}

std::string endingWord(int status, const GameEndWatch& watch) {
  if (status == 130) return "quit (Ctrl+C)";
  if (status != 0) return "ended by a failure";
  switch (watch.ending()) {
    case GameEndWatch::Ending::saved:
      return "saved";
    case GameEndWatch::Ending::retired:
      return "retired";
    case GameEndWatch::Ending::sunk:
      return "sunk";
    case GameEndWatch::Ending::playing:
    case GameEndWatch::Ending::saving:
      break;
  }
  return "quit";
}

std::string summary(const GameRecord& game) {
  if (!game.begun) return game.ending + " before the first month";
  return game.ending + " in " + wholeNumber(game.month) + "-" + wholeNumber(game.year) + ": cash " +
         wholeNumber(game.cash) + ", bank " + wholeNumber(game.bank) + ", debt " +
         wholeNumber(game.debt) + ", net worth " + wholeNumber(game.netWorth);
}

}  // namespace

VerifyResult verifyReplay(std::string_view bytes, const VerifyBudget& budget) {
  VerifyResult result;
  if (budget.maxBytes != 0 && bytes.size() > budget.maxBytes) {
    result.status = 4;
    result.line =
        "over the verifier's budget: more than " + std::to_string(budget.maxBytes) + " bytes";
    return result;
  }
  Replay replay = parseReplay(bytes);
  if (!replay.error.empty()) {
    result.status = 1;
    result.line = replay.error;
    return result;
  }
  result.version = replay.gameVersion;
  if (replay.gameVersion != gameVersion()) {
    result.status = 5;
    result.line = "recorded by version " + replay.gameVersion + " of the game; this is version " +
                  std::string(gameVersion());
    return result;
  }
  ReplayingPlatform platform(std::move(replay));
  Verifier verifier(platform, budget);
  Console con(verifier);
  std::string ending;
  try {
    const int status = playProgram(con, &verifier).status;
    platform.expectUsedUp();
    ending = endingWord(status, platform.watch());
  } catch (const ReplayEnded&) {
    ending = "cut short";
  } catch (const ReplayDivergence& divergence) {
    result.status = 3;
    result.line = platform.told(divergence);
  } catch (const OverBudget& over) {
    result.status = 4;
    result.line = "over the verifier's budget: " + over.why;
  }
  platform.lookAtTheEnd();
  result.screen = con.grid();
  result.retirements = platform.watch().retirements();
  if (result.status != 0) return result;
  verifier.endGame(ending);
  result.games = std::move(verifier.games());
  result.savesWritten = std::move(verifier.savesWritten());
  if (result.games.empty()) {
    result.line = ending + " before the first month";
  } else {
    result.line = summary(result.games.back());
  }
  if (platform.watch().ending() == GameEndWatch::Ending::retired)
    result.retirement = platform.watch().retirement();
  return result;
}

std::string unrankedReason(const GameRecord& game,
                           const std::function<bool(const std::string&)>& saveIsProved) {
  if (game.ending != "retired") return std::string(kNotARetirement);
  if (!game.resumedFrom.empty() && !(saveIsProved && saveIsProved(game.resumedFrom)))
    return std::string(kUnprovedSave);
  if (!game.clockAgrees) return std::string(kClockDisagrees);
  return {};
}

bool savesAreProved(const VerifyResult& result,
                    const std::function<bool(const std::string&)>& saveIsProved) {
  if (result.status != 0 || result.games.empty()) return false;
  const GameRecord& writer = result.games.back();
  if (!writer.clockAgrees) return false;
  return writer.resumedFrom.empty() || (saveIsProved && saveIsProved(writer.resumedFrom));
}

std::function<bool(const std::string&)> SaveProofs::isProved() const {
  return [this](const std::string& hash) {
    return std::binary_search(hashes.begin(), hashes.end(), hash);
  };
}

SaveProofs provedSaves(const std::vector<VerifyResult>& replays) {
  SaveProofs proofs;
  std::vector<bool> taken(replays.size(), false);
  // Each pass proves the saves of the sittings that resumed one proved before.
  for (bool more = true; more;) {
    more = false;
    for (std::size_t i = 0; i < replays.size(); ++i) {
      if (taken[i] || !savesAreProved(replays[i], proofs.isProved())) continue;
      taken[i] = true;
      more = true;
      for (const std::string& hash : replays[i].savesWritten) proofs.hashes.push_back(hash);
      std::sort(proofs.hashes.begin(), proofs.hashes.end());
    }
  }
  return proofs;
}

}  // namespace kl
