#pragma once
// Plays a replay through the whole program without a screen, as fast as the
// machine allows, and says how the game ended. Like main(), it drives the
// program from outside; nothing in the game knows a replay runs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid.h"
#include "core/platform.h"

namespace kl {

struct VerifyResult {
  // 0: the replay played through; 1: the file is no replay (damaged,
  // truncated, too large, binary, of a newer format); 3: the game asked for
  // something other than what the replay holds.
  int status = 0;
  // One line: how the game ended (retired, sunk, saved, quit, cut short) with
  // its date, cash, bank, debt and net worth; or what is wrong.
  std::string line;
  // The screen as the game left it.
  Grid screen;
  // Set when the game ended by a retirement: the fortune as the hall of
  // fame keeps it.
  std::optional<Retirement> retirement;
  // Every retirement on the way, of this game and of those played before it.
  std::vector<Retirement> retirements;
};

VerifyResult verifyReplay(std::string_view bytes);

class ReplayingPlatform;
// The line of a replay played through, as verifyReplay gives it, once the
// program has ended with `status` or, cut short, the replay before it: how
// the game ended, with the date and sums of the last screen's panel.
std::string replayResultLine(ReplayingPlatform& platform, int status, bool cutShort);

}  // namespace kl
