#pragma once
#include "core/game.h"

namespace kl {

// From the credits box to the first month; never returns.
[[noreturn]] void startUp(Game& g);
// Start-up's last step, also where a resumed game continues: the main screen,
// a clear memo and the turn cycle.
[[noreturn]] void beginPlay(Game& g);

}  // namespace kl
