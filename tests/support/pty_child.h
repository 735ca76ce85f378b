#pragma once
// Runs a piece of code against a real TerminalPlatform in a child process
// whose terminal is a fresh 25x80 pseudo-terminal, so the test's own terminal
// is never touched. The child reports back a line of text.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_platform.h"

namespace kl::test {

struct PtyRun {
  bool exitedCleanly = false;
  std::string report;  // what the body returned, or why the child failed
  std::string output;  // what the child wrote to the terminal
};

// The body gets the platform and a `ready` to call once it is about to wait;
// `typed` goes into the terminal `delay` after that call.
using PtyBody = std::function<std::string(TerminalPlatform&, const std::function<void()>& ready)>;

inline PtyRun runOnPty(const PtyBody& body, std::string_view typed,
                       std::chrono::milliseconds delay) {
  using Clock = std::chrono::steady_clock;
  PtyRun run;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    run.report = "no pipe";
    return run;
  }
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    run.report = "no pseudo-terminal";
    return run;
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    const int out = pipeFds[1];
    auto say = [out](std::string_view text) {
      while (!text.empty()) {
        const ssize_t n = ::write(out, text.data(), text.size());
        if (n <= 0) break;
        text.remove_prefix(static_cast<std::size_t>(n));
      }
    };
    ::setenv("TERM", "xterm-256color", 1);
    std::string report;
    try {
      TerminalPlatform platform;
      report = body(platform, [&] { say("R"); });
    } catch (...) {
      report = "the body failed";
    }
    say(report);
    ::_exit(0);
  }
  ::close(pipeFds[1]);

  // Reads the child's output (so its writes never block) and its report,
  // typing once it says it is ready.
  std::string fromChild;
  bool readySeen = false, typedSent = typed.empty(), reportDone = false;
  Clock::time_point typeAt{};
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(20);
  while (!reportDone && Clock::now() < giveUp) {
    if (readySeen && !typedSent && Clock::now() >= typeAt) {
      [[maybe_unused]] const ssize_t n = ::write(master, typed.data(), typed.size());
      typedSent = true;
    }
    const Clock::time_point wake = readySeen && !typedSent ? typeAt : giveUp;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
    pollfd fds[2] = {{master, POLLIN, 0}, {pipeFds[0], POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(std::max<long long>(0, left.count())));
    char buffer[4096];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) run.output.append(buffer, static_cast<std::size_t>(n));
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n <= 0) {
        reportDone = true;
      } else {
        fromChild.append(buffer, static_cast<std::size_t>(n));
        if (!readySeen && !fromChild.empty() && fromChild.front() == 'R') {
          readySeen = true;
          typeAt = Clock::now() + delay;
        }
      }
    }
  }
  if (!reportDone) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The last output, written as the platform went away.
  for (pollfd fd{master, POLLIN, 0}; ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);) {
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  ::close(master);
  run.exitedCleanly = reportDone && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.report = readySeen ? fromChild.substr(1) : fromChild;
  return run;
}

}  // namespace kl::test
