#pragma once
#include "core/game.h"

namespace kl {

// Leave: asks the destination and starts the next month; an overloaded ship
// is refused and the call returns, back to the menu question.
void leavePort(Game& g);
// The month at sea; returns after the arrival.
void seaTurn(Game& g);
void stormCheck(Game& g);
void arrive(Game& g);

}  // namespace kl
