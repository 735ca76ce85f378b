#pragma once
#include "core/game.h"

namespace kl {

// First step at sea: the ship now counts as at its destination; an attack
// leads to the battle, which never returns.
void pirateAttackCheck(Game& g);

}  // namespace kl
