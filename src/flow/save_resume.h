#pragma once
#include "core/game.h"

namespace kl {

// Loads the saved game and continues with the main screen and the turn cycle.
[[noreturn]] void resumeGame(Game& g);

}  // namespace kl
