#include "platform/terminal/terminal_platform.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "core/control.h"
#include "core/printable.h"
#include "platform/files/hall_of_fame.h"
#include "platform/terminal/escapes.h"
#include "platform/terminal/terminfo.h"

namespace kl {

namespace {

constexpr std::string_view kTooSmallMessage = "Please enlarge the terminal to at least 80x25";

// The time left until `until` for ppoll, to the nanosecond, so that short
// tones are not rounded up to whole milliseconds; none: wait for ever.
std::optional<timespec> timeLeft(std::optional<std::chrono::steady_clock::time_point> until) {
  if (!until) return std::nullopt;
  const auto left =
      std::chrono::ceil<std::chrono::nanoseconds>(*until - std::chrono::steady_clock::now());
  if (left <= left.zero()) return timespec{};
  const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
  return timespec{static_cast<time_t>(seconds.count()),
                  static_cast<long>((left - seconds).count())};
}

// A deadline `duration` from now; a limit beyond a day waits a day, so the
// sum cannot overflow.
std::chrono::steady_clock::time_point deadlineAfter(std::chrono::microseconds duration) {
  constexpr std::chrono::microseconds kDay = std::chrono::hours(24);
  return std::chrono::steady_clock::now() + std::min(duration, kDay);
}

}  // namespace

DeadlineTimer::DeadlineTimer()
    : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

DeadlineTimer::~DeadlineTimer() {
  if (fd_ >= 0) ::close(fd_);
}

bool DeadlineTimer::arm(std::chrono::steady_clock::time_point when) {
  if (fd_ < 0) return false;
  // The steady clock is CLOCK_MONOTONIC, the timer's clock.
  const auto since = std::chrono::ceil<std::chrono::nanoseconds>(when.time_since_epoch());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  itimerspec value{};
  value.it_value =
      timespec{static_cast<time_t>(seconds.count()), static_cast<long>((since - seconds).count())};
  // All zero would disarm it rather than set it at the clock's start.
  if (value.it_value.tv_sec <= 0 && value.it_value.tv_nsec <= 0) value.it_value.tv_nsec = 1;
  return ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &value, nullptr) == 0;
}

void DeadlineTimer::clear() {
  std::uint64_t expirations = 0;
  [[maybe_unused]] const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
}

namespace {

bool isUtf8Name(std::string_view name) {
  std::string lower;
  for (const char c : name) {
    if (c != '-' && c != '_') lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return lower == "utf8";
}

}  // namespace

GlyphMode glyphModeFromLocale() {
  std::setlocale(LC_CTYPE, "");
  return isUtf8Name(nl_langinfo(CODESET)) ? GlyphMode::utf8 : GlyphMode::ascii;
}

TerminalPlatform::TerminalPlatform(const TerminalOptions& options)
    : TerminalPlatform(options, terminalAbilities()) {}

TerminalPlatform::TerminalPlatform(const TerminalOptions& options,
                                   const TerminalAbilities& abilities)
    : session_(abilities, options.keepScreen ? TerminalSession::Screen::keep
                                             : TerminalSession::Screen::alternate),
      renderer_(glyphModeFromLocale(), options.colors ? *options.colors : colorModeFor(abilities)),
      speaker_(options.soundDevice),
      abilities_(abilities),
      files_(options.saveFolder),
      hallOfFameFolder_(options.hallOfFameFolder) {
  renderer_.setAbilities(abilities);
}

TerminalPlatform::~TerminalPlatform() {
  // The last words and the screen the game ended on, even after typed-ahead keys.
  try {
    drawPending();
  } catch (const TerminalGone&) {
    // Nobody is left to see it.
  }
}

void TerminalPlatform::service(bool mayBreak) {
  const TerminalSession::Events events = session_.takeEvents();
  if (events.interrupt) interruptPending_ = true;
  bool redraw = false;
  if (events.suspend) {
    session_.suspend();
    redraw = true;
  }
  if (events.resumed) {
    // Whoever stopped the program may have changed the modes and the screen.
    session_.enterRaw();
    redraw = true;
  }
  if (events.resized) checkSize_ = true;
  if (checkSize_) {
    checkSize_ = false;
    waitForRoom();
  }
  if (redraw) repaint();
  if (mayBreak && interruptPending_) {
    interruptPending_ = false;
    throw BreakRequest{};
  }
}

void TerminalPlatform::waitForRoom() {
  bool waited = false;
  const std::size_t typedBefore = keys_.size();
  for (;;) {
    const TerminalSession::Size size = session_.size();
    renderer_.setScreenSize(size.rows, size.cols);
    const bool mayAsk = std::exchange(mayAskToGrow_, false);
    if (size.rows >= kRows && size.cols >= kCols) break;
    if (interruptPending_) return;  // Ctrl+C ends the wait; the game then ends
    if (mayAsk) {
      askToGrow(size);
      continue;
    }
    std::string message;
    message += esc::kResetAttributes;
    if (abilities_.eraseDisplay) {
      message += esc::kEraseDisplay;
      message += esc::kHome;
    } else {
      message += esc::kHome;
      if (abilities_.eraseBelow) message += esc::kEraseBelow;
    }
    message += kTooSmallMessage;
    session_.write(message);
    waited = true;
    bool resized = false;
    while (!resized && !interruptPending_) {
      pollOnce(std::nullopt);
      const TerminalSession::Events events = session_.takeEvents();
      if (events.interrupt) interruptPending_ = true;
      if (events.suspend) session_.suspend();
      if (events.resumed) session_.enterRaw();
      resized = events.resized || events.suspend || events.resumed;
    }
  }
  if (waited) {
    // What was typed while the message hid the screen answers nothing.
    keys_.resize(typedBefore);
    repaint();
  }
}

void TerminalPlatform::askToGrow(TerminalSession::Size size) {
  // A terminal that honours the request answers within a few frames.
  constexpr auto kGrowWait = std::chrono::milliseconds(500);
  session_.askForSize({std::max(size.rows, kRows), std::max(size.cols, kCols)}, size);
  const Clock::time_point end = Clock::now() + kGrowWait;
  while (Clock::now() < end && !interruptPending_) {
    pollOnce(end);
    const TerminalSession::Events events = session_.takeEvents();
    if (events.interrupt) interruptPending_ = true;
    if (events.suspend) session_.suspend();
    if (events.resumed) session_.enterRaw();
    if (events.resized) return;
  }
}

void TerminalPlatform::repaint() {
  renderer_.invalidate();
  gridPending_ = haveGrid_;
  drawPending();
}

bool TerminalPlatform::inputWaiting() {
  if (!keys_.empty()) return true;
  pollfd input{session_.inputFd(), POLLIN, 0};
  return ::poll(&input, 1, 0) > 0 && (input.revents & POLLIN);
}

void TerminalPlatform::drawPending() {
  if (!gridPending_) return;
  gridPending_ = false;
  out_.clear();
  renderer_.render(lastGrid_, out_);
  // Output given up after a Ctrl+C leaves the terminal showing part of it.
  if (!out_.empty() && !session_.write(out_)) renderer_.invalidate();
}

void TerminalPlatform::readInput() {
  char buffer[4096];
  const ssize_t n = ::read(session_.inputFd(), buffer, sizeof buffer);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
    throw TerminalGone{};  // EIO: the terminal hung up
  }
  if (n == 0) throw TerminalGone{};
  decoded_.clear();
  decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), Clock::now(), decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
}

void TerminalPlatform::pollOnce(std::optional<Clock::time_point> until) {
  if (const auto deadline = decoder_.deadline(); deadline && (!until || *deadline < *until)) {
    until = deadline;
  }
  pollfd fds[3] = {
      {session_.inputFd(), POLLIN, 0}, {session_.wakeFd(), POLLIN, 0}, {timer_.fd(), POLLIN, 0}};
  nfds_t count = 2;
  std::optional<timespec> left;
  // The time is the timer's, to the nanosecond: a poll's own timeout ends
  // up to a thousandth of its length late, 3 ms on a long pause. A deadline
  // already past is a look without waiting, which needs no timer.
  if (until && *until <= Clock::now()) {
    left = timespec{};
  } else if (until && timer_.arm(*until)) {
    count = 3;
  } else {
    left = timeLeft(until);
  }
  const int ready = ::ppoll(fds, count, left ? &*left : nullptr, nullptr);
  if (ready < 0 && errno != EINTR) throw TerminalGone{};
  if (ready > 0 && count == 3 && (fds[2].revents & POLLIN)) timer_.clear();
  if (ready > 0) {
    if (fds[0].revents & POLLIN) {
      readInput();
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      throw TerminalGone{};
    }
  }
  decoded_.clear();
  decoder_.tick(Clock::now(), decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
}

void TerminalPlatform::show(const Grid& grid) {
  // Never throws BreakRequest: the console shows "*Break*" itself through here.
  service(false);
  lastGrid_ = grid;
  haveGrid_ = true;
  gridPending_ = true;
  if (!inputWaiting()) drawPending();
}

std::optional<Key> TerminalPlatform::takeKey() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  // The game goes on past a write: it did not end with a save.
  savedTo_.clear();
  return key;
}

std::optional<Key> TerminalPlatform::pollKey() {
  service(true);
  if (keys_.empty()) pollOnce(Clock::now());
  return takeKey();
}

void TerminalPlatform::awaitKey(std::optional<Clock::time_point> until) {
  service(true);
  if (keys_.empty()) pollOnce(Clock::now());
  while (keys_.empty() && (!until || Clock::now() < *until)) {
    drawPending();
    pollOnce(until);
    service(true);
  }
}

void TerminalPlatform::waitForKey() {
  awaitKey(std::nullopt);
}

std::optional<Key> TerminalPlatform::waitKeyFor(std::chrono::microseconds limit) {
  awaitKey(deadlineAfter(limit));
  return takeKey();
}

Key TerminalPlatform::waitKey() {
  waitForKey();
  return *takeKey();
}

std::int64_t TerminalPlatform::wallClockMillis() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return ((static_cast<std::int64_t>(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) *
             1000 +
         now.tv_nsec / 1'000'000;
}

void TerminalPlatform::sleep(std::chrono::microseconds duration) {
  sleepUntil(deadlineAfter(duration));
}

void TerminalPlatform::sleepUntil(Clock::time_point end) {
  drawPending();
  service(true);
  while (Clock::now() < end) {
    pollOnce(end);
    service(true);
  }
}

void TerminalPlatform::tone(float hertz, std::chrono::microseconds duration) {
  // The speaker plays each tone as it is started; the clock keeps the pace,
  // sound or not: the next one waits for it. While the last one sounds, the
  // new one ends a duration after it rather than after now, so what each wait
  // oversleeps does not add up over a siren.
  drawPending();
  if (toneEnd_ > Clock::now()) {
    sleepUntil(toneEnd_);
    toneEnd_ += duration;
  } else {
    service(true);
    toneEnd_ = deadlineAfter(duration);
  }
  speaker_.start(hertz, duration);
}

FileRead TerminalPlatform::readFile(std::string_view name, std::size_t limit) {
  return files_.read(name, limit);
}

FileWrite TerminalPlatform::replaceFile(std::string_view name, std::string_view bytes) {
  FileWrite written = files_.replace(name, bytes);
  savedTo_.clear();
  if (written.status == FileStatus::ok) {
    // The folder as the player would find it: a full path without . or ..
    std::error_code error;
    std::filesystem::path folder = std::filesystem::canonical(files_.directory(), error);
    if (error) folder = std::filesystem::absolute(files_.directory(), error).lexically_normal();
    savedTo_ = (folder / std::filesystem::path(files_.resolve(name)).filename()).string();
  }
  return written;
}

void TerminalPlatform::recordRetirement(const Retirement& retirement) {
  // Nothing of this may reach the game's screen: what goes wrong waits for
  // standard error, after the game.
  if (hallOfFameFolder_.empty()) {
    warnings_.push_back(std::string("no hall of fame: ") + kNoDataFolder);
    return;
  }
  const std::string where = printable(hallOfFameFolder_ + "/" + std::string(kHallOfFameName));
  if (const std::string problem = prepareFolder(hallOfFameFolder_, kDataFolderMode);
      !problem.empty()) {
    warnings_.push_back("the retirement is not in the hall of fame " + where + ": " +
                        printable(problem));
    return;
  }
  FileStore store(hallOfFameFolder_);
  const HallOfFameEntry entry = addToHallOfFame(store, retirement);
  if (entry.lockBusy) {
    // Another game holds the lock (stopped in the middle of its write, say):
    // this one goes in once the game is over, never lost.
    lateRetirements_.push_back(retirement);
  } else if (!entry.added) {
    warnings_.push_back("the retirement is not in the hall of fame " + where + ": " +
                        printable(entry.note));
  } else if (!entry.note.empty()) {
    warnings_.push_back("the hall of fame " + where + ": " + printable(entry.note));
  }
}

std::vector<std::string> enterLateRetirements(const std::string& folder,
                                              const std::vector<Retirement>& retirements,
                                              const std::function<void()>& waiting) {
  std::vector<std::string> warnings;
  if (retirements.empty()) return warnings;
  const std::string where = printable(folder + "/" + std::string(kHallOfFameName));
  FileStore store(folder);
  bool told = false;
  for (const Retirement& retirement : retirements) {
    HallOfFameEntry entry = addToHallOfFame(store, retirement);
    if (entry.lockBusy) {
      if (!std::exchange(told, true)) waiting();
      entry = addToHallOfFame(store, retirement, LockWait::untilFree);
    }
    if (!entry.added) {
      warnings.push_back("the retirement is not in the hall of fame " + where + ": " +
                         printable(entry.note));
    } else if (!entry.note.empty()) {
      warnings.push_back("the hall of fame " + where + ": " + printable(entry.note));
    }
  }
  return warnings;
}

}  // namespace kl
