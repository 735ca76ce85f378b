#pragma once
#include "core/game.h"

namespace kl {

// Every month in Hong Kong: retirement check, donation, moneylender, bank.
void hongKongVisit(Game& g);
// The visit's first step: returns unless the player retires, which ends the
// game (CaptainRetired).
void retirementCheck(Game& g);
// Wu: his threat when the debt is large, his question, a repayment and a
// loan, and the body-guards roll, which is made whatever the answer.
void moneylender(Game& g);
// The bank question, then one deposit and one withdrawal.
void bankVisit(Game& g);

}  // namespace kl
