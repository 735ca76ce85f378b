// What a pirate battle costs while the captain hesitates: one battle on the
// real terminal platform, the first answer window left to run out, the
// pirates' shot, then R typed during the second volley (4.5 s in), which
// answers it; the escape and the arrival. Reports the child's wall time and
// its processor time. Then the wall time of a fight with one gun and with a
// thousand.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/control.h"
#include "core/game.h"
#include "core/game_state.h"
#include "support/cpu_time.h"
#include "support/pty_child.h"
#include "voyage/voyage.h"

namespace kl {
namespace {

// Draws a fixed list of values over and over.
class CyclingChance final : public ChanceSource {
 public:
  explicit CyclingChance(std::vector<float> draws) : draws_(std::move(draws)) {}
  float draw() override { return draws_[next_++ % draws_.size()]; }
  void seed(int) override {}

 private:
  std::vector<float> draws_;
  std::size_t next_ = 0;
};

struct BattleRun {
  bool ok = false;
  std::string error;
  double wallSeconds = 0;
  double cpuSeconds = 0;
};

// One battle of `ships` ships on the real terminal platform, a fresh game at
// Shanghai with `guns` guns and the given draws, `keys` typed `after` the
// battle's first screen: the child's wall and processor time for the battle.
BattleRun battleOnPty(std::vector<float> draws, float guns, float ships, const char* keys,
                      std::chrono::milliseconds after) {
  const test::PtyRun run = test::runOnPty(
      [&](TerminalPlatform& platform, const std::function<void()>& ready) {
        Console con(platform);
        CyclingChance chance(draws);
        con.useChance(chance);
        Game g{con, {}};
        newGameState(g.state);
        setPortNames(g.state);
        g.state.playerName = "TAI";
        g.state.guns = guns;
        g.state.destination = g.state.location = 2;
        con.flush();
        ready();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = test::processCpuSeconds();
        try {
          seaBattle(g, ships);
        } catch (const NextMonth&) {
        }
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        std::ostringstream out;
        out << wall.count() << " " << test::processCpuSeconds() - cpuStart;
        return out.str();
      },
      keys, after);
  BattleRun result;
  if (!run.exitedCleanly) {
    result.error = "the child on the pseudo-terminal failed: " + run.report;
    return result;
  }
  std::istringstream in(run.report);
  in >> result.wallSeconds >> result.cpuSeconds;
  result.ok = true;
  return result;
}

// The battle's draws in order: the shot's damage, a run that gets away, no
// ship offer on arrival.
void BM_BattleWaitingAndEscaping(benchmark::State& state) {
  for (auto _ : state) {
    const BattleRun run =
        battleOnPty({0.5f, 0.27f, 0.0f}, 0, 1, "R", std::chrono::milliseconds(4500));
    if (!run.ok) {
      state.SkipWithError(run.error.c_str());
      return;
    }
    state.SetIterationTime(run.wallSeconds);
    state.counters["cpu_ms"] = run.cpuSeconds * 1000;
    state.counters["cpu_%"] = run.cpuSeconds / run.wallSeconds * 100;
  }
}
BENCHMARK(BM_BattleWaitingAndEscaping)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// A fight's cannon with one gun against a thousand: F and R typed during the
// first volley, so the battle is a volley, one fight that hits (its draws
// 0.5 and 0.27), the pirates' shot, a second volley and an escape. The two
// differ only in the fight's cannon, one sound a gun up to ten.
void BM_BattleFightingWithGuns(benchmark::State& state) {
  const auto guns = static_cast<float>(state.range(0));
  for (auto _ : state) {
    const BattleRun run =
        battleOnPty({0.5f, 0.27f, 0.5f, 0.1f, 0.0f}, guns, 2, "FR", std::chrono::milliseconds(100));
    if (!run.ok) {
      state.SkipWithError(run.error.c_str());
      return;
    }
    state.SetIterationTime(run.wallSeconds);
  }
}
BENCHMARK(BM_BattleFightingWithGuns)
    ->Arg(1)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kl
