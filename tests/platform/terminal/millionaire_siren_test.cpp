// The millionaire's siren on the real terminal platform, in a child process
// on a pseudo-terminal of its own: all its tones, asleep meanwhile, and the
// keys typed during it still waiting when it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include "core/console.h"
#include "flow/game_end.h"
#include "support/cpu_time.h"
#include "support/pty_child.h"

namespace kl {
namespace {

using namespace std::chrono_literals;

TEST(MillionaireSirenOnATerminal, SleepsThroughAllItsTonesAndLeavesTheKeysTyped) {
  const test::PtyRun run = test::runOnPty(
      [](TerminalPlatform& platform, const std::function<void()>& ready) {
        Console con{platform};
        ready();
        const auto cpuBefore = test::processCpuTime();
        const auto start = std::chrono::steady_clock::now();
        millionaireSiren(con);
        const auto took = std::chrono::steady_clock::now() - start;
        const auto cpu = test::processCpuTime() - cpuBefore;
        std::string keys;
        for (std::string key = con.readKey(); !key.empty(); key = con.readKey()) keys += key;
        std::ostringstream report;
        report << std::chrono::duration_cast<std::chrono::microseconds>(took).count() << ' '
               << std::chrono::duration_cast<std::chrono::microseconds>(cpu).count() << ' ' << keys;
        return report.str();
      },
      "YN", 300ms);
  ASSERT_TRUE(run.exitedCleanly) << run.report;
  std::istringstream fields(run.report);
  long long tookUs = 0, cpuUs = 0;
  std::string keys;
  fields >> tookUs >> cpuUs >> keys;
  // 520 tones of 0.1 tick: the last starts 519 tone lengths after the first.
  EXPECT_GE(tookUs, 519 * 5495) << "cut short";
  EXPECT_LT(tookUs, 520 * 5495 + 50'000);
  // Asleep but for the wake-up at each tone (about 2 per cent of the time
  // measured): waiting on the clock would take it all.
  EXPECT_LT(cpuUs, tookUs / 10) << "CPU microseconds used by a siren of " << tookUs << " us";
  EXPECT_EQ(keys, "YN") << "the keys typed during the siren wait for the next read";
}

}  // namespace
}  // namespace kl
