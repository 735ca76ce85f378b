#pragma once
#include "core/game.h"

namespace kl {

// The main loop, one pass a month; never returns.
[[noreturn]] void turnCycle(Game& g);
// Interest on the bank balance and the debt, and the date one month on.
void monthlyStep(Game& g);

}  // namespace kl
