#pragma once
#include "core/game.h"

namespace kl {

// The main loop, one pass a month; never returns.
[[noreturn]] void turnCycle(Game& g);
// Interest on the bank balance and the debt, and the date one month on.
void monthlyStep(Game& g);
// Abandons the rest of this month: the turn cycle's next pass starts at once.
[[noreturn]] void startNextMonth();

}  // namespace kl
