#pragma once
// Transfers of control that end or restart a stretch of play. Each is caught by
// the one loop that owns it, so the stack never grows with months or games.
#include <string>

namespace kl {

// endProgram: the program ends with this exit status, the screen as it is.
struct ProgramEnd {
  int status = 0;
};

// A failure of the platform or of arithmetic: the message goes on a new row
// and the program ends.
struct Failure {
  std::string message;
};

// Ctrl+C (the terminal's Break key) or SIGINT.
struct BreakRequest {};

// The terminal went away (hang-up, EIO): nothing more can be shown.
struct TerminalGone {};

// The next pass of the turn cycle starts at once, abandoning this month.
struct NextMonth {};

// The ship went down, by storm or by the pirates, its news already shown:
// the game is over.
struct ShipLost {};

// The captain took the retirement: the game is over, with the millionaire's
// banner and siren to come.
struct CaptainRetired {};

[[noreturn]] inline void fail(std::string message) {
  throw Failure{std::move(message)};
}

[[noreturn]] inline void startNextMonth() {
  throw NextMonth{};
}

}  // namespace kl
