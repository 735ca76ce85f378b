#pragma once
// The terminal as the program borrows it: raw mode on the normal screen, the
// signals that concern it, and the way back to the state the shell left. One
// session exists at a time; its destructor undoes everything.
#include <stdexcept>
#include <string_view>

#include "platform/terminal/terminfo.h"

namespace kl {

// The terminal cannot be used: the message says why.
class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalSession {
 public:
  // Throws TerminalError when stdin or stdout is not a terminal or the
  // terminal cannot position the cursor. The abilities say how to give the
  // terminal back.
  explicit TerminalSession(const TerminalAbilities& abilities = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // What the signals asked for since the last call.
  struct Events {
    bool interrupt = false;  // SIGINT
    bool suspend = false;    // SIGTSTP
    bool resumed = false;    // SIGCONT
    bool resized = false;    // SIGWINCH
  };
  Events takeEvents();

  // Where key bytes arrive, and the descriptor a signal makes readable.
  int inputFd() const;
  int wakeFd() const;

  // Gives the terminal back, stops the program where a shell can continue it
  // and, once it goes on, takes the terminal again.
  void suspend();
  // Raw mode again, for when something else may have changed the modes.
  void enterRaw();

  // Writes all the bytes, waiting while the terminal does not take them; a
  // Ctrl+C meanwhile gives the rest up, and false says so: the terminal then
  // shows part of it. Throws TerminalGone when the terminal is gone.
  bool write(std::string_view bytes);

  struct Size {
    int rows = 0;
    int cols = 0;
  };
  // The terminal's size; 25x80 when it cannot tell.
  Size size() const;

 private:
  void restore();
  // Sleeps until the terminal takes output; false when it is given up.
  bool waitForOutput();

  bool outputStalled_ = false;
};

}  // namespace kl
