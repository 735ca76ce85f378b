#pragma once
#include "core/game.h"

namespace kl {

// The main loop, one pass a month; never returns.
[[noreturn]] void turnCycle(Game& g);
// A month that starts at sea: the pirates' check, and their battle at the
// destination's prices when they come; else the rest of the voyage. Returns
// after an arrival without a battle.
void monthAtSea(Game& g);
// Interest on the bank balance and the debt, and the date one month on.
void monthlyStep(Game& g);

}  // namespace kl
