#pragma once
// What the server needs of the verifier: one replay played through the game
// under the server's budget, and what each of its games came to.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kl::server {

struct Budget {
  std::size_t maxBytes = 256u << 10;
  std::size_t maxEvents = 200'000;
  int maxMonths = 1'000;
  std::chrono::milliseconds maxCpu{1000};
};

struct Game {
  std::string name;  // code page 437 bytes, as typed
  std::string ending;
  float month = 0, year = 0;
  float cash = 0, bank = 0, debt = 0, netWorth = 0;
  int monthsPlayed = 0;
  double playSeconds = 0;
  std::string resumedFrom;  // sha256 of the save it resumed; empty: a new game
  bool clockAgrees = true;
};

struct Report {
  // 0 played through; 1 no replay; 3 divergent; 4 over the budget;
  // 5 another version of the game.
  int status = 0;
  std::string line;
  std::string version;
  std::vector<Game> games;
  std::vector<std::string> savesWritten;
};

Report verifySubmission(std::string_view bytes, const Budget& budget);

std::string sha256Hex(std::string_view bytes);

// Why a game does not rank; empty when it does.
inline constexpr std::string_view kUnprovedSave = "resumed from a save it never saw";
inline constexpr std::string_view kClockDisagrees = "clock and pace disagree";
inline constexpr std::string_view kNotRetired = "not a retirement";
std::string unrankedReason(const Game& game,
                           const std::function<bool(const std::string&)>& saveIsProved);

}  // namespace kl::server
