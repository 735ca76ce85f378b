#pragma once
#include "core/game.h"

namespace kl {

// Leave: refuses an overloaded ship, asks the destination, starts the next month.
[[noreturn]] void leavePort(Game& g);
// The month at sea; returns after the arrival.
void seaTurn(Game& g);
void stormCheck(Game& g);
void arrive(Game& g);

}  // namespace kl
