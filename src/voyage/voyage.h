#pragma once
#include "core/game.h"

namespace kl {

// Leave: asks the destination and starts the next month; an overloaded ship
// is refused and the call returns, back to the menu question.
void leavePort(Game& g);
// The first step at sea: the ship now counts as at its destination. When the
// clock's seconds read 30 the pirate fleet attacks: the number of its ships,
// its news shown; 0 when none come.
float pirateAttackCheck(Game& g);
// The battle with that fleet. Survived, the ship arrives and the next month
// starts; sunk, the game is over.
[[noreturn]] void seaBattle(Game& g, float attackers);
// The rest of the month at sea, once no pirates came: a further month, the
// storm, the arrival; returns after the arrival.
void seaTurn(Game& g);
void stormCheck(Game& g);
void arrive(Game& g);

}  // namespace kl
