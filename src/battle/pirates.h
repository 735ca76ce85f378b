#pragma once
#include "core/game.h"

namespace kl {

// First step at sea: the ship now counts as at its destination; when the
// clock's seconds read 30 the pirate fleet attacks, and the battle never
// returns.
void pirateAttackCheck(Game& g);
// The fight against that many pirate ships in the manifest box. A survived
// battle announces the arrival and starts the next month; a sinking ends the
// game.
[[noreturn]] void pirateBattle(Game& g, float attackers);

}  // namespace kl
