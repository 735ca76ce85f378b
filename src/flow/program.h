#pragma once
#include "core/console.h"

namespace kl {

// Plays games until the program ends; returns the exit status. Every way out
// (the end of play, Break, a failure, a lost terminal) comes back through here.
int runProgram(Console& con);

}  // namespace kl
