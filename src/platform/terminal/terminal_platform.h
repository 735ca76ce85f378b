#pragma once
// The platform on a real POSIX terminal: the grid drawn through the renderer,
// keys read through the decoder, pauses and tones slept in ppoll so that keys
// keep queueing and signals are seen.
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"
#include "platform/files/file_store.h"
#include "platform/keys/key_decoder.h"
#include "platform/sound/speaker.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminfo.h"

namespace kl {

// UTF-8 when the locale's character set is UTF-8, else ASCII look-alikes.
// Sets the character type category from the environment, nothing else.
GlyphMode glyphModeFromLocale();

// No colour where the terminal's terminfo entry says it has none (fewer than
// eight), else the bright colours as SGR 90-97.
ColorMode colorModeFor(const TerminalAbilities& abilities);
ColorMode colorModeFromTerminfo();
// The colours asked for: those of --colors when given, else none where
// NO_COLOR (its value noColor, null when unset) is set and not empty, else
// empty for the terminal's description to decide.
std::optional<ColorMode> colorModeAskedFor(std::optional<ColorMode> option, const char* noColor);

// A timer descriptor that a poll waits on, set to an absolute time of the
// steady clock: it ends the wait on time, without the slack the kernel gives
// a poll's own timeout.
class DeadlineTimer {
 public:
  DeadlineTimer();
  ~DeadlineTimer();
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  // Below 0 where the system gave none.
  int fd() const { return fd_; }
  // Sets the time, replacing any set before; false where there is no timer.
  bool arm(std::chrono::steady_clock::time_point when);
  // Takes the expiry once the descriptor is readable.
  void clear();

 private:
  int fd_;
};

struct TerminalOptions {
  // Empty: no sound at all.
  std::string soundDevice = "default";
  // Empty: from the terminal's description.
  std::optional<ColorMode> colors;
  // The folder of the save file, made ready beforehand.
  std::string saveFolder = ".";
  // The folder of the hall of fame, made when the first captain retires;
  // empty: none is kept.
  std::string hallOfFameFolder;
  // Play on the shell's own screen and leave the last frame there, rather
  // than on the alternate screen.
  bool keepScreen = false;
};

class TerminalPlatform final : public Platform {
 public:
  // Throws TerminalError when there is no usable terminal.
  explicit TerminalPlatform(const TerminalOptions& options = {});
  // Draws the last grid if it is not drawn yet.
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  // Draws the grid at once unless input is waiting: keys typed ahead are
  // taken without a frame for each, and the last grid is drawn before any
  // pause, tone or wait for a key.
  void show(const Grid& grid) override;
  std::optional<Key> pollKey() override;
  Key waitKey() override;
  void waitForKey() override;
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override;
  std::int64_t wallClockMillis() override;
  void sleep(std::chrono::microseconds duration) override;
  void tone(float hertz, std::chrono::microseconds duration) override;
  FileRead readFile(std::string_view name, std::size_t limit) override;
  FileWrite replaceFile(std::string_view name, std::string_view bytes) override;
  void recordRetirement(const Retirement& retirement) override;

  // What went wrong out of sight (the hall of fame could not be written),
  // for standard error once the terminal is given back.
  std::vector<std::string> takeWarnings() { return std::exchange(warnings_, {}); }
  // Retirements that found the hall of fame locked by another game all the
  // while; they are entered once the game is over (enterLateRetirements).
  std::vector<Retirement> takeLateRetirements() { return std::exchange(lateRetirements_, {}); }
  // Lines for the shell's screen once it is back at the end: the last words
  // of the game's last screen (where that screen does not stay), then the
  // closing lines. Each of printable characters.
  void sayAtEnd(const std::string& lastWords, const std::vector<std::string>& lines) {
    session_.sayAtEnd(lastWords, lines);
  }
  // Where the save that ended the program went: the full path of a file
  // written with no key taken after it; empty when there is none.
  const std::string& savedTo() const { return savedTo_; }

 private:
  // The terminal's terminfo entry is read once, for its colours and its erase.
  TerminalPlatform(const TerminalOptions& options, const TerminalAbilities& abilities);

  using Clock = std::chrono::steady_clock;

  // Handles what the signals asked for; with mayBreak, a pending Ctrl+C
  // throws BreakRequest.
  void service(bool mayBreak);
  // Waits in ppoll until input, a signal or the time; reads what came.
  void pollOnce(std::optional<Clock::time_point> until);
  // Sleeps until a key is queued or the time (none: for ever) has come,
  // drawing the pending grid first.
  void awaitKey(std::optional<Clock::time_point> until);
  void readInput();
  // Sleeps until the time, keys queueing meanwhile.
  void sleepUntil(Clock::time_point end);
  std::optional<Key> takeKey();
  // Shows a message while the terminal is under 80x25 and waits for it to grow.
  void waitForRoom();
  // Asks a terminal found too small at start to grow and waits a moment for
  // it to do so.
  void askToGrow(TerminalSession::Size size);
  void repaint();
  // Whether keys, or bytes that may make keys, are waiting.
  bool inputWaiting();
  // Sends the last grid shown if the terminal does not show it yet.
  void drawPending();

  TerminalSession session_;
  Renderer renderer_;
  Speaker speaker_;
  TerminalAbilities abilities_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::vector<Key> decoded_;
  std::string out_;
  Grid lastGrid_;
  bool haveGrid_ = false;
  bool gridPending_ = false;  // lastGrid_ is not drawn yet
  bool interruptPending_ = false;
  bool checkSize_ = true;
  bool mayAskToGrow_ = true;  // only before the first size is known
  std::string savedTo_;
  Clock::time_point toneEnd_{};
  DeadlineTimer timer_;
  FileStore files_;
  std::string hallOfFameFolder_;
  std::vector<std::string> warnings_;
  std::vector<Retirement> lateRetirements_;
};

// Enters the late retirements in the hall of fame in `folder`: where the
// lock is still held after the usual few seconds, `waiting` is called once
// and the lock waited for as long as it takes. The warnings for standard
// error.
std::vector<std::string> enterLateRetirements(const std::string& folder,
                                              const std::vector<Retirement>& retirements,
                                              const std::function<void()>& waiting);

}  // namespace kl
