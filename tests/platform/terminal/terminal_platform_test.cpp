// The terminal platform's waits, run in a child process on a pseudo-terminal
// of its own: a timed key wait ends at the first key or at its limit, sleeps
// meanwhile, and still answers Ctrl+C; grids shown while keys wait are drawn
// only before the next pause, tone or wait.
#include "platform/terminal/terminal_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/control.h"
#include "platform/files/hall_of_fame.h"
#include "support/cpu_time.h"
#include "support/pty_child.h"
#include "vt_screen.h"

namespace kl {
namespace {

using namespace std::chrono_literals;
using test::runOnPty;

struct WaitCase {
  const char* name;
  const char* typed;  // sent 100 ms after the wait began; empty: nothing
  std::chrono::milliseconds limit;
  const char* expect;  // the key as "code/scan", "none" or "break"
  std::chrono::milliseconds atLeast, below;
};

std::string describe(const std::optional<Key>& key) {
  if (!key) return "none";
  return std::to_string(key->code) + "/" + std::to_string(key->scan);
}

TEST(TerminalPlatformWait, KeyWaitEndsAtTheFirstKeyOrAtItsLimit) {
  const WaitCase cases[] = {
      {"no key: the whole limit", "", 300ms, "none", 300ms, 1000ms},
      {"a character ends the wait", "a", 5000ms, "97/0", 90ms, 2000ms},
      {"an arrow key comes whole", "\x1b[A", 5000ms, "0/72", 90ms, 2000ms},
      {"Ctrl+C breaks the wait", "\x03", 5000ms, "break", 90ms, 2000ms},
      {"a key after the limit is not taken", "b", 20ms, "none", 20ms, 90ms},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const test::PtyRun run = runOnPty(
        [&](TerminalPlatform& platform, const std::function<void()>& ready) {
          std::ostringstream report;
          ready();
          const auto start = std::chrono::steady_clock::now();
          std::string got;
          try {
            got = describe(platform.waitKeyFor(c.limit));
          } catch (const BreakRequest&) {
            got = "break";
          }
          const auto waited = std::chrono::steady_clock::now() - start;
          report << got << ' '
                 << std::chrono::duration_cast<std::chrono::microseconds>(waited).count();
          return report.str();
        },
        c.typed, 100ms);
    ASSERT_TRUE(run.exitedCleanly) << run.report;
    std::istringstream fields(run.report);
    std::string got;
    long long waitedUs = 0;
    fields >> got >> waitedUs;
    EXPECT_EQ(got, c.expect);
    EXPECT_GE(waitedUs, std::chrono::microseconds(c.atLeast).count());
    EXPECT_LT(waitedUs, std::chrono::microseconds(c.below).count());
  }
}

TEST(TerminalPlatformWait, KeyWaitSleeps) {
  const test::PtyRun run = runOnPty(
      [](TerminalPlatform& platform, const std::function<void()>& ready) {
        ready();
        const auto before = test::processCpuTime();
        platform.waitKeyFor(1s);
        const auto cpu = test::processCpuTime() - before;
        return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(cpu).count());
      },
      "", 0ms);
  ASSERT_TRUE(run.exitedCleanly) << run.report;
  EXPECT_LT(std::stoll(run.report), 20'000) << "CPU microseconds used in a one-second wait";
}

// The news siren's 52 tones of 0.1 tick: the last starts 51 tone lengths after
// the first, 280.2 ms. Waits rounded up to whole milliseconds made it 314 ms.
TEST(TerminalPlatformWait, RunOfTonesKeepsItsLength) {
  const test::PtyRun run = runOnPty(
      [](TerminalPlatform& platform, const std::function<void()>& ready) {
        ready();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 52; ++i) platform.tone(1000, 5495us);
        const auto took = std::chrono::steady_clock::now() - start;
        return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count());
      },
      "", 0ms);
  ASSERT_TRUE(run.exitedCleanly) << run.report;
  const long long tookUs = std::stoll(run.report);
  EXPECT_GE(tookUs, 51 * 5495) << "a tone never ends early";
  EXPECT_LT(tookUs, 51 * 5495 + 20'000) << "the waits' overshoot must not add up";
}

// What the terminal's first cell showed over time, blanks left out.
std::u32string firstCellHistory(std::string_view output) {
  test::VtScreen vt;
  std::u32string seen;
  for (const char byte : output) {
    vt.feed(std::string_view(&byte, 1));
    const char32_t ch = vt.at(1, 1).ch;
    if (ch != U' ' && (seen.empty() || seen.back() != ch)) seen += ch;
  }
  return seen;
}

TEST(TerminalPlatformFrames, KeysTypedAheadGetNoFrameOfTheirOwn) {
  const test::PtyRun run = runOnPty(
      [](TerminalPlatform& platform, const std::function<void()>& ready) {
        auto showMark = [&](char mark) {
          Grid grid;
          grid.at(1, 1) = Cell{static_cast<std::uint8_t>(mark), 7, 0, false};
          platform.show(grid);
        };
        ready();
        platform.sleep(300ms);  // "ab" arrives meanwhile and waits
        for (const char mark : std::string_view("qrstuv")) showMark(mark);
        showMark('P');
        platform.sleep(1ms);
        showMark('w');
        showMark('T');
        platform.tone(1000, 1ms);
        std::string keys;
        keys += static_cast<char>(platform.waitKey().code);
        showMark('y');
        keys += static_cast<char>(platform.waitKey().code);
        showMark('K');  // nothing waits now
        return keys;
      },
      "ab", 100ms);
  ASSERT_TRUE(run.exitedCleanly) << run.report;
  EXPECT_EQ(run.report, "ab");
  EXPECT_EQ(firstCellHistory(run.output), U"PTK")
      << "only the grids before the pause, the tone and the last one are drawn";
}

// A retirement that found the hall of fame locked all through the game goes
// in at its end: the player is told once that the game waits, and it waits
// for as long as the other game holds on.
TEST(LateRetirements, WaitForTheLockAndEnterTheHallOfFame) {
  std::string folder = (std::filesystem::temp_directory_path() / "kl-late-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::thread release([held] {
    std::this_thread::sleep_for(6s);  // past the few seconds of a first try
    ::close(held);
  });
  const std::vector<Retirement> late{{"TAI", 3, 1852, 1.5e6f}, {"LI", 2, 1853, 2.5e6f}};
  int told = 0;
  const std::vector<std::string> warnings = enterLateRetirements(folder, late, [&] { ++told; });
  release.join();
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(warnings.empty());
  FileStore store(folder);
  EXPECT_TRUE(readHallOfFame(store).entries == late);
  EXPECT_TRUE(enterLateRetirements(folder, {}, [&] { ++told; }).empty());
  EXPECT_EQ(told, 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kl
