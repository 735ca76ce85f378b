// What a pirate battle costs while the captain hesitates: one battle on the
// real terminal platform, the first answer window left to run out, the
// pirates' shot, then R typed during the second volley (4.5 s in), which
// answers it; the escape and the arrival. Reports the child's wall time and
// its processor time. Then the wall time of a fight with one gun and with a
// thousand.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <sstream>
#include <string>

#include "battle/pirates.h"
#include "core/control.h"
#include "core/game.h"
#include "core/game_state.h"
#include "support/cpu_time.h"
#include "support/pty_child.h"

namespace kl {
namespace {

// The battle's draws in order: the shot's damage, a run that gets away, no
// ship offer on arrival.
class BattleChance final : public ChanceSource {
 public:
  float draw() override { return draws_[next_++ % draws_.size()]; }
  void seed(int) override {}

 private:
  std::array<float, 3> draws_{0.5f, 0.27f, 0.0f};
  std::size_t next_ = 0;
};

void BM_BattleWaitingAndEscaping(benchmark::State& state) {
  for (auto _ : state) {
    const test::PtyRun run = test::runOnPty(
        [](TerminalPlatform& platform, const std::function<void()>& ready) {
          Console con(platform);
          BattleChance chance;
          con.useChance(chance);
          Game g{con, {}};
          newGameState(g.state);
          setPortNames(g.state);
          g.state.playerName = "TAI";
          g.state.destination = g.state.location = 2;
          con.flush();
          ready();
          const auto start = std::chrono::steady_clock::now();
          const double cpuStart = test::processCpuSeconds();
          try {
            pirateBattle(g, 1);
          } catch (const NextMonth&) {
          }
          const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
          std::ostringstream out;
          out << wall.count() << " " << test::processCpuSeconds() - cpuStart;
          return out.str();
        },
        "R", std::chrono::milliseconds(4500));
    if (!run.exitedCleanly) {
      state.SkipWithError(("the child on the pseudo-terminal failed: " + run.report).c_str());
      return;
    }
    std::istringstream in(run.report);
    double wall = 0, cpu = 0;
    in >> wall >> cpu;
    state.SetIterationTime(wall);
    state.counters["cpu_ms"] = cpu * 1000;
    state.counters["cpu_%"] = cpu / wall * 100;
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
class FightChance final : public ChanceSource {
 public:
  float draw() override { return draws_[next_++ % draws_.size()]; }
  void seed(int) override {}

 private:
  std::array<float, 5> draws_{0.5f, 0.27f, 0.5f, 0.1f, 0.0f};
  std::size_t next_ = 0;
};

void BM_BattleFightingWithGuns(benchmark::State& state) {
  const auto guns = static_cast<float>(state.range(0));
  for (auto _ : state) {
    const test::PtyRun run = test::runOnPty(
        [guns](TerminalPlatform& platform, const std::function<void()>& ready) {
          Console con(platform);
          FightChance chance;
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
          try {
            pirateBattle(g, 2);
          } catch (const NextMonth&) {
          }
          const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
          return std::to_string(wall.count());
        },
        "FR", std::chrono::milliseconds(100));
    if (!run.exitedCleanly) {
      state.SkipWithError(("the child on the pseudo-terminal failed: " + run.report).c_str());
      return;
    }
    state.SetIterationTime(std::stod(run.report));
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
