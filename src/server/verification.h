#pragma once
// What the server takes of the verifier: one replay played through the game
// under the server's budget, what each of its games came to, and why a game
// does not rank.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "programs/sha256.h"
#include "programs/verify.h"

namespace kl::server {

// The server's limits on one submission: the verifier's own for a server.
struct Budget {
  std::size_t maxBytes = kServerBudget.maxBytes;
  std::size_t maxEvents = kServerBudget.maxEvents;
  int maxMonths = kServerBudget.maxMonths;
  std::chrono::milliseconds maxCpu = kServerBudget.maxCpu;
};

using Game = GameRecord;
using kl::sha256Hex;

struct Report {
  // As VerifyResult's: 0 played through; 1 no replay; 3 divergent; 4 over the
  // budget; 5 another version of the game.
  int status = 0;
  std::string line;
  std::string version;
  std::vector<Game> games;
  std::vector<std::string> savesWritten;
};

Report verifySubmission(std::string_view bytes, const Budget& budget);

// Empty when the game ranks (the verifier's rule); otherwise the most telling
// reason: a save never seen, then a clock that disagrees, then the verifier's.
std::string whyUnranked(const Game& game,
                        const std::function<bool(const std::string&)>& saveIsProved);

// Whether the saves a replay wrote prove the games resumed from them: the
// verifier's rule, on the game that wrote them (the last: a save ends the
// program).
bool savesProvedBy(const Game& lastGame,
                   const std::function<bool(const std::string&)>& saveIsProved);

}  // namespace kl::server
