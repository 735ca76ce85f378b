#pragma once
#include "core/game.h"

namespace kl {

// First step of the Hong Kong visit; returns unless the player retires.
void retirementCheck(Game& g);
// The blinking yellow on red banner in the memo box, naming the player.
void millionaireScreen(Game& g);
// Ten runs of the news flash's falling and rising sweep: 520 tones.
void millionaireSiren(Console& con);
// After a sinking or a retirement: ends the program, or clears the state and
// hands a new game to the loop that owns the games.
[[noreturn]] void playAgain(Game& g);

}  // namespace kl
