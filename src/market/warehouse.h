#pragma once
#include "core/game.h"

namespace kl {

// The warehouse offer on leaving Hong Kong; goes on to leavePort or back to
// the menu question, never returns.
[[noreturn]] void transferCargo(Game& g);

}  // namespace kl
