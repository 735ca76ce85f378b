#pragma once
// The terminal as the program borrows it: raw mode, on the alternate screen
// where the terminal has one, the signals that concern it, and the way back
// to the state the shell left. One session exists at a time; its destructor
// undoes everything.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
  // alternate: play on the terminal's alternate screen where its entry has
  // one, the shell's screen coming back whole at the end; keep: on the
  // shell's screen, where the last frame stays.
  enum class Screen { alternate, keep };
  explicit TerminalSession(const TerminalAbilities& abilities = {},
                           Screen screen = Screen::alternate);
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

  // Asks the terminal to take the wanted size (xterm's window operation,
  // which some terminals honour and others ignore) and to go back to
  // `old` at the end. The answer, if any, comes as a resize.
  void askForSize(Size wanted, Size old);

  // Whether the game plays on the alternate screen, so that the shell's
  // screen comes back as it was.
  bool onAlternateScreen() const { return alternateScreen_; }
  // What is written on the shell's screen once it is back at the end, each
  // of printable characters: the last words of the game's last screen, then
  // the closing lines. Where the last screen stays in place, its last words
  // stay on it and the closing lines go below it.
  void sayAtEnd(const std::string& lastWords, const std::vector<std::string>& lines);

 private:
  // Gives the terminal back, with the size it had if giveSizeBack, then
  // writes `after` on it.
  void restore(bool giveSizeBack, std::string_view after = {});
  // Makes what restore sends, for the emergency restore too.
  void updateRestore();
  // The alternate screen taken, where it is played on.
  void enterScreen();
  // Sleeps until the terminal takes output; false when it is given up.
  bool waitForOutput();

  bool outputStalled_ = false;
  bool cursorVisibility_ = true;
  bool alternateScreen_ = false;
  // The size the terminal is given back at the end, when the game changed it.
  std::optional<Size> sizeToRestore_;
  std::string farewell_;
  // What gives the screen back, without the size.
  std::string screenRestore_;
};

}  // namespace kl
