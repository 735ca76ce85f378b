// How soon the game shows its first screen on a terminal, and the memory it
// holds by then: the built program started on a pseudo-terminal of its own,
// timed from the fork to the first frame's erase, its resident set read from
// /proc at that moment. With sound (the default device) and with --mute, so
// that what the sound costs before the first tone shows as the difference;
// and muted with a data folder as a player's becomes, 60 replays and a hall
// of fame in it, so that what the recording's upkeep costs shows too.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/hall_of_fame.h"

namespace kl {
namespace {

using Clock = std::chrono::steady_clock;

// The resident set of the process in kB, from /proc.
long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

struct Start {
  double seconds = -1;
  long rssKb = -1;
};

// A data folder of a player who has played many games: more replays than
// are kept, a few of them named by the hall of fame.
void fillDataFolder(const std::string& folder) {
  const std::filesystem::path data = std::filesystem::path(folder) / "kestralombardine";
  std::filesystem::create_directories(data / "replays");
  std::ofstream hall(data / "hall-of-fame", std::ios::binary);
  for (int n = 1; n <= 60; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "2026-01-%02d-1200%02d.replay", 1 + n / 30, n % 60);
    const std::filesystem::path replay = data / "replays" / name;
    std::ofstream(replay, std::ios::binary) << "kestralombardine replay 1 game 1.0\n";
    if (n % 6 == 0)
      hall << hallOfFameLine(Retirement("BOB", static_cast<float>(n % 12 + 1), 1860.0f,
                                        1e6f + static_cast<float>(n), replay.string()));
  }
}

const char* binary() {
  const char* chosen = std::getenv("KL_BINARY");
  return chosen != nullptr ? chosen : KL_BINARY_PATH;
}

Start startOnce(bool mute, bool played) {
  char folder[] = "/tmp/kl-start-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return {};
  if (played) fillDataFolder(folder);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const Clock::time_point begin = Clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("XDG_DATA_HOME", folder, 1);
    ::unsetenv("KESTRALOMBARDINE_MUTE");
    if (::chdir(folder) != 0) ::_exit(126);
    if (mute) {
      ::execl(binary(), binary(), "--mute", static_cast<char*>(nullptr));
    } else {
      ::execl(binary(), binary(), static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  Start start;
  std::string output;
  const Clock::time_point giveUp = begin + std::chrono::seconds(5);
  while (pid > 0 && Clock::now() < giveUp) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
    if (output.find("\x1b[2J") != std::string::npos) {
      start.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
      start.rssKb = residentKb(pid);
      break;
    }
  }
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  if (master >= 0) ::close(master);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return start;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  const bool mute = state.range(0) != 0;
  const bool played = state.range(1) != 0;
  long rss = 0;
  for (auto _ : state) {
    const Start start = startOnce(mute, played);
    if (start.seconds < 0) {
      state.SkipWithError("the program did not draw its first frame");
      return;
    }
    state.SetIterationTime(start.seconds);
    rss = start.rssKb;
  }
  state.counters["rss_kB"] = static_cast<double>(rss);
}
BENCHMARK(BM_StartToFirstFrame)
    ->ArgNames({"mute", "replays"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kl
