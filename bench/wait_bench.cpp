// How long the real terminal platform's timed waits take: the news siren's 52
// tones of 0.1 tick, one such tone, the briefest pause and the longest. Each run happens in
// a child process on a pseudo-terminal of its own; the time reported is the
// child's own measurement of the wait, nothing of the fork.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/console.h"
#include "support/pty_child.h"

namespace kl {
namespace {

using Clock = std::chrono::steady_clock;

// Runs `wait` once in a child on a fresh terminal and gives its duration.
template <typename Wait>
double secondsInChild(Wait wait) {
  const test::PtyRun run = test::runOnPty(
      [&](TerminalPlatform& platform, const std::function<void()>&) {
        Console con(platform);
        con.flush();
        const Clock::time_point start = Clock::now();
        wait(con);
        const std::chrono::duration<double> took = Clock::now() - start;
        return std::to_string(took.count());
      },
      "", std::chrono::milliseconds(0));
  return run.exitedCleanly ? std::stod(run.report) : -1;
}

void reportTime(benchmark::State& state, double seconds, double ideal) {
  if (seconds < 0) {
    state.SkipWithError("the child on the pseudo-terminal failed");
    return;
  }
  state.SetIterationTime(seconds);
  state.counters["over_ideal_%"] = (seconds / ideal - 1) * 100;
}

constexpr double kToneSeconds = 0.1 / 18.2;

// From the first tone's start to the start of the last: 51 tone lengths,
// 280.2 ms, as the game runs on while the last tone sounds.
void BM_NewsSiren(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = secondsInChild([](Console& con) {
      for (int f = 3000; f >= 1000; f -= 80) con.tone(static_cast<float>(f), 0.1f);
      for (int f = 1000; f <= 3000; f += 80) con.tone(static_cast<float>(f), 0.1f);
    });
    reportTime(state, seconds, 51 * kToneSeconds);
  }
}
BENCHMARK(BM_NewsSiren)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// One tone of 0.1 tick, 5.49 ms, waited out by the next one.
void BM_ShortTone(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = secondsInChild([](Console& con) {
      con.tone(1000, 0.1f);
      con.tone(1000, 0.1f);
    });
    reportTime(state, seconds, kToneSeconds);
  }
}
BENCHMARK(BM_ShortTone)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// pauseBrief: 201 counter steps, 42.45 ms.
void BM_PauseBrief(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = secondsInChild([](Console& con) { con.pauseBrief(); });
    reportTime(state, seconds, 0.042452808);
  }
}
BENCHMARK(BM_PauseBrief)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// pauseLong: 14204 counter steps, 3.000 s, where a timeout's slack in
// proportion to its length would show.
void BM_PauseLong(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = secondsInChild([](Console& con) { con.pauseLong(); });
    reportTime(state, seconds, 14204 * 211'208e-9);
  }
}
BENCHMARK(BM_PauseLong)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kl
