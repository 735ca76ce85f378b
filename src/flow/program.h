#pragma once
#include <string>

#include "core/console.h"
#include "core/game_state.h"

namespace kl {

// How the program ended: its exit status, and the message it ended with on
// the screen ("*Break*", a failure's), empty when play ended it.
struct ProgramEnding {
  int status = 0;
  std::string lastWords;
};

// Told of each game as it begins, for a program that drives the game from
// outside and reads how it goes (the verifier). The state is the game's own,
// to be read, never written: it lives until the next game begins or the
// program ends, so a watcher reads it only while the game calls the platform.
class GameWatcher {
 public:
  virtual ~GameWatcher() = default;
  virtual void gameBegins(const GameState& state) = 0;
};

// Plays games until the program ends. Every way out (the end of play, Break,
// a failure, a lost terminal) comes back through here.
ProgramEnding playProgram(Console& con, GameWatcher* watcher = nullptr);
// The same, for the exit status alone.
int runProgram(Console& con);

}  // namespace kl
