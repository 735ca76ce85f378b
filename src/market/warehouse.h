#pragma once
#include "core/game.h"

namespace kl {

// The warehouse offer on leaving Hong Kong: goes on to leavePort, or returns
// to the menu question after the moves.
void transferCargo(Game& g);
// The two move questions for a good; only the second clears the memo first.
void askToWarehouse(Game& g, Goods good);
void askAboard(Game& g, Goods good);

}  // namespace kl
