#pragma once
#include "core/game.h"

namespace kl {

// First step of the Hong Kong visit; returns unless the player retires.
void retirementCheck(Game& g);
// After a sinking or a retirement: ends the program or starts a new game.
[[noreturn]] void playAgain(Game& g);

}  // namespace kl
