#pragma once
#include "core/game.h"

namespace kl {

inline constexpr const char* kSaveFileName = "NAM$.DAT";

// Reached from readAnswer on the key 8; ends the program, saved or not.
[[noreturn]] void saveQuestion(Game& g);
// Loads the saved game and continues with the main screen and the turn cycle.
[[noreturn]] void resumeGame(Game& g);

}  // namespace kl
