#pragma once
#include "core/game.h"

namespace kl {

// From the credits box to the first month; never returns.
[[noreturn]] void startUp(Game& g);
// Start-up's new-game values, in its two steps on either side of the title
// screen: the start prices, the generator seeded with 0 and the port names...
void newGameBeforeTitle(Game& g);
// ...then yellow on black for the questions, and the rest of the new-game state.
void newGameAfterTitle(Game& g);
// Start-up's last step, also where a resumed game continues: the main screen,
// a clear memo and the turn cycle.
[[noreturn]] void beginPlay(Game& g);
// Its first half: the main screen and a clear memo.
void showMainScreen(Game& g);

}  // namespace kl
