#pragma once
#include "core/game.h"

namespace kl {

// The blinking yellow on red banner in the memo box, naming the player.
void millionaireScreen(Game& g);
// Ten runs of the news flash's falling and rising sweep: 520 tones.
void millionaireSiren(Console& con);
// After a sinking or a retirement: ends the program, or clears the state and
// returns for a new game.
void playAgain(Game& g);

}  // namespace kl
