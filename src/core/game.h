#pragma once
// What every game procedure works on: the one state and the console.
#include "core/console.h"
#include "core/game_state.h"

namespace kl {

struct Game {
  Console& con;
  GameState state;
};

}  // namespace kl
