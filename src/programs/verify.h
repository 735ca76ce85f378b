#pragma once
// Plays a replay through the whole program without a screen, as fast as the
// machine allows, and says how each of its games ended. Like main(), it
// drives the program from outside; nothing in the game knows a replay runs.
// What a verified game proves, and what it cannot: docs/verification.md.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid.h"
#include "core/platform.h"

namespace kl {

// How much a replay may take of the verifier: a server's limits. A zero is
// no limit (the command line's).
struct VerifyBudget {
  std::size_t maxBytes = 0;
  // The inputs the game takes: each key, each poll (a run of empty polls
  // counts every poll), each clock reading and file event.
  std::size_t maxEvents = 0;
  // Months begun, over all the games of the replay.
  int maxMonths = 0;
  // Processor time of the calling thread.
  std::chrono::milliseconds maxCpu{0};
};

// A shared board's limits (docs/verification.md): 256 KiB holds a few
// thousand months of real play; a million events take a few hundred
// milliseconds and stop a run of empty polls that claims a billion.
inline constexpr VerifyBudget kServerBudget{.maxBytes = 256 * 1024,
                                            .maxEvents = 1'000'000,
                                            .maxMonths = 5'000,
                                            .maxCpu = std::chrono::milliseconds(1000)};

// One game of the replay: a yes to PLAY AGAIN begins another. The numbers
// are the game's own, read from its state, never from the screen.
struct GameRecord {
  // As typed, code page 437 bytes; empty before a name was entered.
  std::string name;
  // "retired" "sunk" "saved" "quit" "quit (Ctrl+C)" "cut short" "ended by a failure"
  std::string ending;
  // The game's date when it ended; for a retirement, the retirement's.
  float month = 0, year = 0;
  float cash = 0, bank = 0, debt = 0, netWorth = 0;
  // Months from the first month of January 1850 to that date: a resumed
  // game counts the months of the sittings before too. 0 before the first.
  int monthsPlayed = 0;
  // How long this game took to play, as the recording's paces say.
  double playSeconds = 0;
  // SHA-256 (hex) of the save file it resumed; empty for a new game.
  std::string resumedFrom;
  // Whether every clock reading in it came within a second of the time the
  // paces say had passed since the reading before.
  bool clockAgrees = true;
  // Whether its first month began: the numbers mean something.
  bool begun = false;
};

struct VerifyResult {
  // 0: the replay played through; 1: the file is no replay (damaged,
  // truncated, too large, binary, of a newer format); 3: the game asked for
  // something other than what the replay holds; 4: the replay took more than
  // the budget allows; 5: it was recorded by another version of the game.
  int status = 0;
  // One line: how the last game ended (retired, sunk, saved, quit, cut
  // short) with its date, cash, bank, debt and net worth; or what is wrong.
  std::string line;
  // The screen as the game left it.
  Grid screen;
  // Set when the last game ended by a retirement: the fortune as the hall of
  // fame keeps it.
  std::optional<Retirement> retirement;
  // Every retirement on the way, of this game and of those played before it.
  std::vector<Retirement> retirements;
  // The version of the game that recorded the replay.
  std::string version;
  // Every game, in order; empty unless the replay played through (status 0).
  std::vector<GameRecord> games;
  // SHA-256 (hex) of every save file the games wrote at the save question.
  std::vector<std::string> savesWritten;
};

VerifyResult verifyReplay(std::string_view bytes, const VerifyBudget& budget = {});

// Why a game does not rank, or empty when it does: a retirement, from a new
// game or from a save that saveIsProved (a save some verified game wrote),
// whose clock agrees with its pace.
inline constexpr std::string_view kNotARetirement = "not a retirement";
inline constexpr std::string_view kUnprovedSave = "resumed from a save it never saw";
inline constexpr std::string_view kClockDisagrees = "clock and pace disagree";
std::string unrankedReason(const GameRecord& game,
                           const std::function<bool(const std::string&)>& saveIsProved);

// Whether the replay's saves prove the games that resume them: the game that
// wrote them (the last: a save ends the program) is proved itself, a new
// game or resumed from a proved save, and its clock agrees with its pace.
// Otherwise a save made by hand would be proved by any game that resumed it
// and saved again.
bool savesAreProved(const VerifyResult& result,
                    const std::function<bool(const std::string&)>& saveIsProved);

// The saves that a set of verified replays prove, in whatever order they
// came: a chain of sittings is proved back to its new game.
struct SaveProofs {
  std::vector<std::string> hashes;  // sorted
  // A test for unrankedReason; it reads these proofs, which must outlive it.
  std::function<bool(const std::string&)> isProved() const;
};
SaveProofs provedSaves(const std::vector<VerifyResult>& replays);

}  // namespace kl
