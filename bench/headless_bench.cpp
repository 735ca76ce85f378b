// How fast the game plays through the headless platform: the soak's random
// keys through whole runs of the program, the save file carried from run to
// run. The keys of a few hundred runs are drawn beforehand, so that what is
// timed is the play and not the drawing of keys. Reports keys taken and clock
// readings (about two a month) per second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/console.h"
#include "flow/program.h"
#include "support/headless/headless_platform.h"
#include "support/random_keys.h"

namespace kl {
namespace {

// The keys of one run as the soak types them, and its clock and chance.
struct Script {
  std::vector<Key> keys;
  int hour = 9, minute = 0, second = 0;
  int draws = 0;  // taken before start-up, so each run has its own chances
};

std::vector<Script> drawScripts(int count) {
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int> second(0, 59);
  std::uniform_int_distribution<int> coin(0, 1);
  std::vector<Script> scripts;
  for (int game = 0; game < count; ++game) {
    HeadlessPlatform keys;
    Script script;
    script.hour = 9 + game % 12;
    script.minute = second(rng);
    script.second = second(rng);
    script.draws = second(rng) * 4;
    keys.type("\rTAI\rN\r");
    keys.type(coin(rng) != 0 ? "Y\r" : "N\r");
    test::typeRandomKeys(keys, rng, 2000, 1);
    while (const std::optional<Key> key = keys.pollKey()) script.keys.push_back(*key);
    scripts.push_back(std::move(script));
  }
  return scripts;
}

void BM_HeadlessRandomPlay(benchmark::State& state) {
  const std::vector<Script> scripts = drawScripts(256);
  std::string saved;
  std::int64_t keys = 0, clockReads = 0;
  std::size_t game = 0;
  for (auto _ : state) {
    const Script& script = scripts[game++ % scripts.size()];
    HeadlessPlatform platform;
    platform.keepRecords(false);
    if (!saved.empty()) std::ofstream(platform.filePath("NAM$.DAT"), std::ios::binary) << saved;
    platform.setClock(script.hour, script.minute, script.second);
    Console con(platform);
    for (int i = script.draws; i > 0; --i) con.random();
    for (const Key key : script.keys) platform.pushKey(key);
    const std::size_t queued = platform.keysLeft();
    try {
      runProgram(con);
    } catch (const ScriptExhausted&) {
    }
    keys += static_cast<std::int64_t>(queued - platform.keysLeft());
    clockReads += platform.clockReads();
    std::ifstream in(platform.filePath("NAM$.DAT"), std::ios::binary);
    if (in) saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  state.counters["keys_per_second"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
  state.counters["clock_reads_per_second"] =
      benchmark::Counter(static_cast<double>(clockReads), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessRandomPlay)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace kl
