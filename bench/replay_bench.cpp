// Replays: what verifying a long game costs, what recording adds to play
// (time from key to screen, bytes the renderer sends), and how many bytes a
// month of play takes in a replay and in a cast.
//
// The long game is random play without 8, a new game begun at each PLAY
// AGAIN, for a thousand months, keys between a fifth of a second and two
// seconds apart. A random player presses many more keys a month than one who
// plays (most are refused), so the bytes per key say more than the bytes per
// month; both are reported.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "core/console.h"
#include "flow/program.h"
#include "platform/replay/recording_platform.h"
#include "platform/replay/replaying_platform.h"
#include "platform/replay/watching_platform.h"
#include "platform/terminal/cast_platform.h"
#include "platform/terminal/renderer.h"
#include "programs/verify.h"
#include "support/counting_screen.h"
#include "support/headless/headless_platform.h"
#include "support/random_keys.h"

namespace kl {
namespace {

constexpr int kMonths = 1000;

// Random keys for as many months as asked; Y and Enter at PLAY AGAIN.
class EndlessPlayer final : public HeadlessPlatform {
 public:
  explicit EndlessPlayer(int months) : months_(months) { keepRecords(false); }
  int months() const { return months_seen_; }
  std::size_t taken = 0;  // keys the game took

  void show(const Grid& grid) override {
    playAgain_ = grid.at(14, 46).code == 'P' && grid.at(14, 47).code == 'L';
    // The panel's month: a change is a month gone by.
    const std::uint8_t month = grid.at(2, 8).code;
    if (grid.at(2, 3).code == 'D' && month != month_) {
      month_ = month;
      ++months_seen_;
    }
    HeadlessPlatform::show(grid);
  }
  std::optional<Key> pollKey() override {
    refill();
    const std::optional<Key> key = HeadlessPlatform::pollKey();
    taken += key.has_value();
    return key;
  }
  Key waitKey() override {
    refill();
    ++taken;
    return HeadlessPlatform::waitKey();
  }
  void waitForKey() override {
    refill();
    HeadlessPlatform::waitForKey();
  }
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override {
    refill();
    const std::optional<Key> key = HeadlessPlatform::waitKeyFor(limit);
    taken += key.has_value();
    return key;
  }

 private:
  void refill() {
    if (keysLeft() > 0 || months_seen_ >= months_) return;
    if (playAgain_) return type("Y\r");

    const std::string& keys = test::kCommonKeys;
    for (int i = 0; i < 20; ++i)
      pushKey(Key{static_cast<std::uint8_t>(keys[pick_(rng_) % keys.size()]), 0});
  }

  int months_;
  int months_seen_ = 0;
  std::uint8_t month_ = 0;
  bool playAgain_ = false;
  std::mt19937 rng_{1850};
  std::uniform_int_distribution<std::size_t> pick_{0, 1000};
};

// A player's pace: each look at the clock a fifth of a second to two on.
RecordingPlatform::Clock playerClock() {
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  auto rng = std::make_shared<std::mt19937>(7);
  return [now, rng] { return *now += std::chrono::milliseconds(200 + (*rng)() % 1800); };
}

struct LongGame {
  std::string replay;
  int months = 0;
  std::size_t keys = 0;
};

const LongGame& longGame() {
  static const LongGame game = [] {
    LongGame made;
    EndlessPlayer player(kMonths);
    MemorySink sink;
    {
      RecordingPlatform recorder(player, sink, "", playerClock());
      Console con(recorder);
      try {
        runProgram(con);
      } catch (const ScriptExhausted&) {
      }
    }
    made.replay = sink.bytes();
    made.months = player.months();
    made.keys = player.taken;
    return made;
  }();
  return game;
}

void BM_VerifyThousandMonthGame(benchmark::State& state) {
  const LongGame& game = longGame();
  for (auto _ : state) {
    const VerifyResult result = verifyReplay(game.replay);
    if (result.status != 0) state.SkipWithError(result.line.c_str());
    benchmark::DoNotOptimize(result.line);
  }
  state.counters["months"] = game.months;
  state.counters["replay_bytes"] = static_cast<double>(game.replay.size());
  state.counters["replay_bytes_per_month"] = static_cast<double>(game.replay.size()) / game.months;
  state.counters["keys_per_month"] = static_cast<double>(game.keys) / game.months;
  state.counters["replay_bytes_per_key"] =
      static_cast<double>(game.replay.size()) / static_cast<double>(game.keys);
}
BENCHMARK(BM_VerifyThousandMonthGame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CastBytesPerMonth(benchmark::State& state) {
  const LongGame& game = longGame();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    {
      CastPlatform cast(out);
      ReplayingPlatform replaying(parseReplay(game.replay), &cast);
      Console con(replaying);
      try {
        runProgram(con);
      } catch (const ReplayEnded&) {
      }
    }
    bytes = out.str().size();
  }
  state.counters["cast_bytes"] = static_cast<double>(bytes);
  state.counters["cast_bytes_per_month"] = static_cast<double>(bytes) / game.months;
}
BENCHMARK(BM_CastBytesPerMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

// The renderer's bytes for every grid the game shows, as the terminal would
// send them.
class RenderedPlatform final : public Platform {
 public:
  explicit RenderedPlatform(Platform& inner) : inner_(inner) {}
  std::size_t sent = 0;
  void show(const Grid& grid) override {
    out_.clear();
    renderer_.render(grid, out_);
    sent += out_.size();
    inner_.show(grid);
  }
  std::optional<Key> pollKey() override { return inner_.pollKey(); }
  Key waitKey() override { return inner_.waitKey(); }
  void waitForKey() override { inner_.waitForKey(); }
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override {
    return inner_.waitKeyFor(limit);
  }
  std::int64_t wallClockMillis() override { return inner_.wallClockMillis(); }
  void sleep(std::chrono::microseconds duration) override { inner_.sleep(duration); }
  void tone(float hertz, std::chrono::microseconds duration) override {
    inner_.tone(hertz, duration);
  }
  FileRead readFile(std::string_view name, std::size_t limit) override {
    return inner_.readFile(name, limit);
  }
  FileWrite replaceFile(std::string_view name, std::string_view bytes) override {
    return inner_.replaceFile(name, bytes);
  }

 private:
  Platform& inner_;
  Renderer renderer_{GlyphMode::utf8};
  std::string out_;
};

// The same hundred months played with the recorder between the game and the
// platform (writing to a file in memory, as to disk) and without: time per
// key taken, and the renderer's bytes, which must not differ at all.
void BM_PlayHundredMonths(benchmark::State& state) {
  const bool recorded = state.range(0) != 0;
  std::size_t keys = 0, bytes = 0, replayBytes = 0;
  for (auto _ : state) {
    EndlessPlayer player(100);
    RenderedPlatform rendered(player);
    std::unique_ptr<FileSink> sink;
    std::optional<RecordingPlatform> recorder;
    if (recorded) {
      sink = std::make_unique<FileSink>(player.filePath("bench.replay"));
      recorder.emplace(rendered, *sink);
    }
    Console con(recorded ? static_cast<Platform&>(*recorder) : rendered);
    try {
      runProgram(con);
    } catch (const ScriptExhausted&) {
    }
    if (recorder) recorder->finish();
    keys += player.taken;
    bytes = rendered.sent;
    if (sink) {
      struct stat info {};
      if (::stat(player.filePath("bench.replay").c_str(), &info) == 0)
        replayBytes = static_cast<std::size_t>(info.st_size);
    }
  }
  state.counters["keys_per_second"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
  state.counters["wire_bytes"] = static_cast<double>(bytes);
  if (recorded) state.counters["replay_bytes"] = static_cast<double>(replayBytes);
}
BENCHMARK(BM_PlayHundredMonths)
    ->ArgName("recorded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A paste of two million keys at the title's question, recorded as one
// line of polled keys (6 MB, as large as a replay is let be): past the
// line's 255 characters every key is refused.
const std::string& pastedLine() {
  static const std::string replay = [] {
    std::string made = replayHeader(gameVersion());
    for (int i = 0; i < 2'000'000; ++i) made += i == 0 ? "pA" : " pA";
    return made + "\n";
  }();
  return replay;
}

void BM_VerifyPastedLine(benchmark::State& state) {
  for (auto _ : state) {
    const VerifyResult result = verifyReplay(pastedLine());
    if (result.status != 0) state.SkipWithError(result.line.c_str());
    benchmark::DoNotOptimize(result.line);
  }
  state.counters["replay_bytes"] = static_cast<double>(pastedLine().size());
}
BENCHMARK(BM_VerifyPastedLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same paste watched as fast as can be: what the screen is asked for.
// On the terminal each show and each wait is a system call or more.
void BM_WatchPastedLineAtSpeedZero(benchmark::State& state) {
  std::size_t shows = 0, waits = 0;
  for (auto _ : state) {
    test::CountingScreen screen;
    screen.keepRecords(false);
    WatchingPlatform watching(screen, 0);
    ReplayingPlatform replaying(parseReplay(pastedLine()), &watching);
    Console con(replaying);
    try {
      runProgram(con);
    } catch (const ReplayEnded&) {
    }
    shows = screen.shows;
    waits = screen.waits;
  }
  state.counters["screen_shows"] = static_cast<double>(shows);
  state.counters["screen_waits"] = static_cast<double>(waits);
}
BENCHMARK(BM_WatchPastedLineAtSpeedZero)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kl
