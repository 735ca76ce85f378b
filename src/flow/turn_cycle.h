#pragma once
#include "core/game.h"

namespace kl {

// The main loop, one pass a month; never returns.
[[noreturn]] void turnCycle(Game& g);
// Interest on the bank balance and the debt, and the date one month on.
void monthlyStep(Game& g);
// A month's interest, before the cut to a whole number: the bank pays a 24th
// of the balance, the debt grows by a tenth. Past single precision the result
// is infinite.
float withBankInterest(float balance);
float withDebtInterest(float debt);
// Abandons the rest of this month: the turn cycle's next pass starts at once.
[[noreturn]] void startNextMonth();

}  // namespace kl
