#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/control.h"
#include "core/printable.h"
#include "platform/terminal/escapes.h"

namespace kl {

namespace {

// Shared with the signal handlers, which may only touch these.
volatile sig_atomic_t gInterrupt = 0;
volatile sig_atomic_t gSuspend = 0;
volatile sig_atomic_t gResumed = 0;
volatile sig_atomic_t gResized = 0;
int gWakeRead = -1;
int gWakeWrite = -1;
// Where output goes: a non-blocking description of the terminal of our own
// when one can be opened, so that a terminal that stops reading never holds
// a write, nor the emergency restore, and the shell's description is left
// as it was.
int gOutput = STDOUT_FILENO;
termios gSaved{};
// What gives the terminal back, for the emergency restore too: two buffers,
// the one in use named by gRestoreIndex, so that a handler never reads one
// half written.
struct RestoreText {
  std::array<char, 96> bytes{};
  std::size_t size = 0;
};
std::array<RestoreText, 2> gRestoreTexts{};
volatile sig_atomic_t gRestoreIndex = 0;
volatile sig_atomic_t gActive = 0;  // a session owns the terminal

void setRestore(std::string_view text) {
  const int next = 1 - gRestoreIndex;
  RestoreText& target = gRestoreTexts[static_cast<std::size_t>(next)];
  target.size = std::min(text.size(), target.bytes.size());
  std::copy_n(text.begin(), target.size, target.bytes.begin());
  // Written whole before a handler can take it.
  std::atomic_signal_fence(std::memory_order_release);
  gRestoreIndex = next;
}

std::string_view restoreText() {
  const RestoreText& text = gRestoreTexts[static_cast<std::size_t>(gRestoreIndex)];
  return std::string_view(text.bytes.data(), text.size);
}

// Signals that end the program: the terminal is restored, then the signal
// does what it would have done.
constexpr std::array kFatalSignals{SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                   SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
// Signals that only raise a flag for the next platform call.
constexpr std::array kFlagSignals{SIGINT, SIGTSTP, SIGCONT, SIGWINCH};

struct Previous {
  int signal = 0;
  struct sigaction action {};
};
std::array<Previous, kFatalSignals.size() + kFlagSignals.size()> gPrevious{};
std::size_t gPreviousCount = 0;

// Async-signal-safe: write() and tcsetattr() only.
void emergencyRestore() {
  if (!gActive) return;
  const std::string_view restore = restoreText();
  std::size_t done = 0;
  while (done < restore.size()) {
    const ssize_t n = ::write(gOutput, restore.data() + done, restore.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
}

void onFatalSignal(int sig) {
  emergencyRestore();
  gActive = 0;
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered with the default action once this handler returns
}

void onFlagSignal(int sig) {
  const int savedErrno = errno;
  if (sig == SIGINT) gInterrupt = 1;
  if (sig == SIGTSTP) gSuspend = 1;
  if (sig == SIGCONT) gResumed = 1;
  if (sig == SIGWINCH) gResized = 1;
  if (gWakeWrite >= 0) {
    const char byte = 0;
    // A full pipe already wakes the poll; nothing to do if this write fails.
    [[maybe_unused]] const ssize_t n = ::write(gWakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) != 0) return;
  // A signal ignored when the program started stays ignored (nohup).
  if (old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a signal interrupts poll at once
  if (::sigaction(sig, &action, nullptr) != 0) return;
  gPrevious[gPreviousCount++] = Previous{sig, old};
}

void uninstall() {
  while (gPreviousCount > 0) {
    const Previous& p = gPrevious[--gPreviousCount];
    ::sigaction(p.signal, &p.action, nullptr);
  }
}

bool takeFlag(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

TerminalSession::TerminalSession(const TerminalAbilities& abilities, Screen screen)
    : cursorVisibility_(abilities.cursorVisibility),
      alternateScreen_(screen == Screen::alternate && abilities.alternateScreen) {
  if (gActive) throw TerminalError("the terminal is already in use");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw TerminalError("this game must be run in a terminal (stdin and stdout must be a tty)");
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    throw TerminalError("this terminal cannot position the cursor (TERM is unset or \"dumb\")");
  }
  if (!abilities.cursorAddress) {
    throw TerminalError("this terminal cannot position the cursor as the game needs (TERM=" +
                        printable(term) + ")");
  }
  updateRestore();
  if (::tcgetattr(STDIN_FILENO, &gSaved) != 0) {
    throw TerminalError(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    throw TerminalError(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  for (const int fd : fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  gWakeRead = fds[0];
  gWakeWrite = fds[1];
  const char* device = ::ttyname(STDOUT_FILENO);
  const int own =
      device != nullptr ? ::open(device, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  gOutput = own >= 0 ? own : STDOUT_FILENO;
  gInterrupt = 0;
  gSuspend = 0;
  gResumed = 0;
  gResized = 0;
  gActive = 1;

  for (const int sig : kFatalSignals) install(sig, onFatalSignal);
  for (const int sig : kFlagSignals) install(sig, onFlagSignal);
  enterRaw();
  // The first frame erases the screen; nothing but the change of screens is
  // sent before it.
  enterScreen();
}

TerminalSession::~TerminalSession() {
  restore(true, farewell_);
  uninstall();
  ::close(gWakeRead);
  ::close(gWakeWrite);
  gWakeRead = gWakeWrite = -1;
  if (gOutput != STDOUT_FILENO) ::close(gOutput);
  gOutput = STDOUT_FILENO;
}

void TerminalSession::enterRaw() {
  termios raw = gSaved;
  // Keys arrive one by one, unechoed and untranslated; ISIG stays on so that
  // Ctrl+C, Ctrl+Z and Ctrl+\ keep sending their signals.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  // Output goes out as written: no line feed becomes CR LF behind the renderer's back.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Reads happen only when poll says bytes are there.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // At once, not after the output drains: a terminal that stopped reading
  // would hold the change for ever.
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  gActive = 1;
}

void TerminalSession::updateRestore() {
  if (alternateScreen_) {
    screenRestore_ =
        cursorVisibility_ ? esc::kRestoreFromAlternate : esc::kRestoreFromAlternateShownCursor;
  } else {
    screenRestore_ = cursorVisibility_ ? esc::kRestore : esc::kRestoreShownCursor;
  }
  std::string text;
  if (sizeToRestore_) esc::appendWindowSize(text, sizeToRestore_->rows, sizeToRestore_->cols);
  setRestore(text + screenRestore_);
}

void TerminalSession::enterScreen() {
  if (!alternateScreen_) return;
  try {
    write(esc::kEnterAlternateScreen);
  } catch (const TerminalGone&) {
    // The next write says so where it matters.
  }
}

void TerminalSession::sayAtEnd(const std::string& lastWords,
                               const std::vector<std::string>& lines) {
  farewell_.clear();
  if (alternateScreen_ && !lastWords.empty()) {
    farewell_ += lastWords;
    farewell_ += esc::kNewLine;
  }
  for (const std::string& line : lines) {
    farewell_ += line;
    farewell_ += esc::kNewLine;
  }
}

void TerminalSession::restore(bool giveSizeBack, std::string_view after) {
  if (!gActive) return;
  try {
    // In one write, so that a terminal that takes no output holds neither.
    std::string bytes(giveSizeBack ? restoreText() : std::string_view(screenRestore_));
    bytes += after;
    write(bytes);
  } catch (const TerminalGone&) {
    // Nobody is left to see it; the modes are still put back.
  }
  // Typed-ahead keys are meant for the game, not for the shell. The modes
  // change at once, for the same reason as in enterRaw.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  gActive = 0;
}

TerminalSession::Events TerminalSession::takeEvents() {
  Events events;
  // A handler raises its flag before it writes the wake-up byte, so with no
  // flag raised there is nothing to take.
  if (!gInterrupt && !gSuspend && !gResumed && !gResized) return events;
  char buffer[64];
  while (::read(gWakeRead, buffer, sizeof buffer) > 0) {
  }
  events.interrupt = takeFlag(gInterrupt);
  events.suspend = takeFlag(gSuspend);
  events.resumed = takeFlag(gResumed);
  events.resized = takeFlag(gResized);
  return events;
}

int TerminalSession::inputFd() const {
  return STDIN_FILENO;
}
int TerminalSession::wakeFd() const {
  return gWakeRead;
}

void TerminalSession::suspend() {
  // The terminal keeps the size the game asked for: it is played on again.
  restore(false);
  // The terminal stop signal with its default action, so that the kernel
  // decides: under a job-control shell the game stops until fg; where nothing
  // could continue it (the game as the terminal's only program, as a menu
  // entry starts it) the kernel drops the signal and play goes on.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &stop, &ours);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
  enterRaw();
  enterScreen();
}

bool TerminalSession::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(gOutput, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!waitForOutput()) return false;
    } else {
      throw TerminalGone{};
    }
  }
  outputStalled_ = false;
  return true;
}

bool TerminalSession::waitForOutput() {
  for (;;) {
    // Ctrl+C gives up the output; so does every later write that cannot go
    // at once, until one goes through whole.
    if (gInterrupt || outputStalled_) {
      outputStalled_ = true;
      return false;
    }
    pollfd fds[2] = {{gOutput, POLLOUT, 0}, {gWakeRead, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw TerminalGone{};
    }
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) throw TerminalGone{};
    if (fds[0].revents & POLLOUT) return true;
    // A signal: its flag stays for takeEvents.
    char buffer[64];
    while (::read(gWakeRead, buffer, sizeof buffer) > 0) {
    }
  }
}

void TerminalSession::askForSize(Size wanted, Size old) {
  sizeToRestore_ = old;
  updateRestore();
  std::string request;
  esc::appendWindowSize(request, wanted.rows, wanted.cols);
  write(request);
}

TerminalSession::Size TerminalSession::size() const {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return Size{25, 80};
  }
  return Size{ws.ws_row, ws.ws_col};
}

}  // namespace kl
