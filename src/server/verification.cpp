/*
 * Plays a submission through the verifier and answers whether games rank and saves are proved,
 * copying the budget in, moving results out and leaving the decisions to the verifier's rules.
 */
#include "server/verification.h"

namespace kl::server {

Report verifySubmission(std::string_view bytes, const Budget& budget) {
  VerifyBudget limits;
  limits.maxBytes = budget.maxBytes;
  limits.maxEvents = budget.maxEvents;
  limits.maxMonths = budget.maxMonths;
  limits.maxCpu = budget.maxCpu;
  VerifyResult result = verifyReplay(bytes, limits);
  Report report;
  report.status = result.status;
  report.line = std::move(result.line);
  report.version = std::move(result.version);
  report.games = std::move(result.games);
  report.savesWritten = std::move(result.savesWritten);
  return report;
}

std::string whyUnranked(const Game& game,
                        const std::function<bool(const std::string&)>& saveIsProved) {
  std::string verdict = unrankedReason(game, saveIsProved);
  if (verdict.empty()) return verdict;
  // The game is already unranked here; these checks only choose a more telling reason, an unproved
  // save before the clock.
  if (!game.resumedFrom.empty() && !saveIsProved(game.resumedFrom))
    return std::string(kUnprovedSave);
  if (!game.clockAgrees) return std::string(kClockDisagrees);
  return verdict;
}

bool savesProvedBy(const Game& lastGame,
                   const std::function<bool(const std::string&)>& saveIsProved) {
  // The rule takes a whole result, so one is built around this single game.
  VerifyResult result;
  result.games.push_back(lastGame);
  return savesAreProved(result, saveIsProved);
}

}  // namespace kl::server
