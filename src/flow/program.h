#pragma once
#include <string>

#include "core/console.h"

namespace kl {

// How the program ended: its exit status, and the message it ended with on
// the screen ("*Break*", a failure's), empty when play ended it.
struct ProgramEnding {
  int status = 0;
  std::string lastWords;
};

// Plays games until the program ends. Every way out (the end of play, Break,
// a failure, a lost terminal) comes back through here.
ProgramEnding playProgram(Console& con);
// The same, for the exit status alone.
int runProgram(Console& con);

}  // namespace kl
