#pragma once
#include <string>

#include "core/game.h"

namespace kl {

inline constexpr const char* kSaveFileName = "NAM$.DAT";

// Reached from readAnswer on the key 8; ends the program, saved or not.
[[noreturn]] void saveQuestion(Game& g);
// What makes the save file unfit to resume, in the words the program ends
// with; empty when it is fit or missing.
std::string saveFileProblem(Console& con);
// Loads the saved game and continues with the main screen and the turn cycle.
[[noreturn]] void resumeGame(Game& g);

}  // namespace kl
