#pragma once
#include "core/game.h"

namespace kl {

// The warehouse offer on leaving Hong Kong: goes on to leavePort, or returns
// to the menu question after the moves.
void transferCargo(Game& g);

}  // namespace kl
