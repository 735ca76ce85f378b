// What the terminal renderer writes: a full repaint of the main screen, and
// three fixed runs of the game (start-up, start-up with the instructions, a
// few months of play) through a platform that renders every grid shown. The
// counters are the figures to watch: the bytes sent, those of the first frame,
// and the frames. The argument says whether the terminal erases in the
// current background (terminfo's bce). The months of play are also drawn for
// the terminfo entries most met, each with only the sequences it lists.
#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/control.h"
#include "flow/program.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminfo.h"

namespace kl {
namespace {

// Renders each grid it is shown and counts the bytes. Keys come from a
// script; once it runs out, the next wait ends the program. Time stands still.
class RecordingPlatform final : public Platform {
 public:
  explicit RecordingPlatform(std::string_view script, bool backgroundErase = true) {
    for (const char c : script) keys_.push_back(Key{static_cast<std::uint8_t>(c), 0});
    renderer_.setBackgroundErase(backgroundErase);
  }
  RecordingPlatform(std::string_view script, const TerminalAbilities& abilities)
      : renderer_(GlyphMode::utf8, colorModeFor(abilities)) {
    for (const char c : script) keys_.push_back(Key{static_cast<std::uint8_t>(c), 0});
    renderer_.setAbilities(abilities);
  }

  void show(const Grid& grid) override {
    out_.clear();
    renderer_.render(grid, out_);
    if (frames == 0) firstFrameBytes = out_.size();
    bytes += out_.size();
    ++frames;
    last = grid;
    if (onShow) onShow(grid);
  }
  std::optional<Key> pollKey() override {
    if (keys_.empty()) {
      // A polling loop with nothing left to read would never end.
      if (++emptyPolls_ > kMaxEmptyPolls) throw ProgramEnd{0};
      return std::nullopt;
    }
    return take();
  }
  Key waitKey() override {
    if (keys_.empty()) throw ProgramEnd{0};
    return take();
  }
  void waitForKey() override {
    if (keys_.empty()) throw ProgramEnd{0};
  }
  std::optional<Key> waitKeyFor(std::chrono::microseconds) override { return pollKey(); }
  std::int64_t wallClockMillis() override { return 12 * 3'600'000; }
  void sleep(std::chrono::microseconds) override {}
  void tone(float, std::chrono::microseconds) override {}
  FileRead readFile(std::string_view, std::size_t) override {
    return FileRead{FileStatus::notFound, {}};
  }
  FileWrite replaceFile(std::string_view, std::string_view) override { return {}; }

  std::size_t bytes = 0;
  std::size_t firstFrameBytes = 0;
  std::size_t frames = 0;
  Grid last;
  std::function<void(const Grid&)> onShow;

 private:
  static constexpr int kMaxEmptyPolls = 100'000;
  Key take() {
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  Renderer renderer_{GlyphMode::utf8};
  std::string out_;
  std::deque<Key> keys_;
  int emptyPolls_ = 0;
};

// The title's Enter, the name, and no to instructions and to resuming.
constexpr std::string_view kStartUpKeys = "\rBOB\rN\rN\r";
// Yes to the instructions: the main screen explained, then the first question.
constexpr std::string_view kInstructionsKeys = "\rBOB\rY\r";
// Eight months: four voyages out of Hong Kong and back with some trade, no to
// each Hong Kong question, and the news of each month; the clock stands at
// noon.
constexpr std::string_view kMonthsKeys =
    "\rBOB\rN\rN\rNNNBGA\rLN2SGA\rL1NNNBGA\rLN3SGA\rL1NNNBGA\rLN4SGA\rL1NNN";

RecordingPlatform play(std::string_view keys, bool backgroundErase = true) {
  RecordingPlatform platform(keys, backgroundErase);
  Console console(platform);
  runProgram(console);
  return platform;
}

void BM_Bytes(benchmark::State& state, std::string_view keys) {
  const bool backgroundErase = state.range(0) != 0;
  std::size_t bytes = 0, first = 0, frames = 0;
  for (auto _ : state) {
    const RecordingPlatform platform = play(keys, backgroundErase);
    bytes = platform.bytes;
    first = platform.firstFrameBytes;
    frames = platform.frames;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["first_frame_bytes"] = static_cast<double>(first);
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK_CAPTURE(BM_Bytes, StartUp, kStartUpKeys)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bytes, StartUpWithInstructions, kInstructionsKeys)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bytes, MonthsOfPlay, kMonthsKeys)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

void BM_BytesOnTerminal(benchmark::State& state, const char* term) {
  const TerminalAbilities abilities = terminalAbilities(term);
  if (!abilities.known) {
    state.SkipWithError("the terminfo entry is not installed");
    return;
  }
  std::size_t bytes = 0, first = 0, frames = 0;
  for (auto _ : state) {
    RecordingPlatform platform(kMonthsKeys, abilities);
    Console console(platform);
    runProgram(console);
    bytes = platform.bytes;
    first = platform.firstFrameBytes;
    frames = platform.frames;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["first_frame_bytes"] = static_cast<double>(first);
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK_CAPTURE(BM_BytesOnTerminal, xterm_256color, "xterm-256color")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BytesOnTerminal, linux, "linux")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BytesOnTerminal, screen, "screen")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BytesOnTerminal, vt100, "vt100")->Unit(benchmark::kMillisecond);

// The screen start-up ends on, drawn from nothing.
void BM_FullRepaint(benchmark::State& state) {
  const Grid screen = play(kStartUpKeys).last;
  Renderer renderer(GlyphMode::utf8);
  renderer.setBackgroundErase(true);
  std::string out;
  for (auto _ : state) {
    renderer.invalidate();
    out.clear();
    renderer.render(screen, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FullRepaint);

// The renderer alone over every frame of the months of play, in order, as
// the terminal would be sent them: the time is the renderer's own work.
void BM_RenderFrames(benchmark::State& state) {
  RecordingPlatform platform(kMonthsKeys);
  std::vector<Grid> frames;
  platform.onShow = [&](const Grid& grid) { frames.push_back(grid); };
  Console console(platform);
  runProgram(console);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    Renderer renderer(GlyphMode::utf8);
    renderer.setBackgroundErase(true);
    bytes = 0;
    for (const Grid& grid : frames) {
      out.clear();
      renderer.render(grid, out);
      bytes += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["frames_per_second"] = benchmark::Counter(
      static_cast<double>(frames.size() * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kl

BENCHMARK_MAIN();
