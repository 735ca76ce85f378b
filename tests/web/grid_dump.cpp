// The headless backend's screen for a given clock and keys, as JSON, for the
// browser tests to compare with the page's screen cell by cell.
//   kl_grid_dump HH:MM:SS KEYS [SLEEPS [SAVE]]
// The program runs with the keys typed ahead until it waits for one more;
// with SLEEPS, it stops instead at that pause (1: the first), showing the
// screen it paused on (0: never). SAVE is a file to start with as NAM$.DAT.
// Besides the screen: elapsedMs, the time the game's pauses and tones took;
// tones, each [hertz, start ms, duration ms]; saveFile, NAM$.DAT at the end.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "core/console.h"
#include "flow/program.h"
#include "support/headless/headless_platform.h"

namespace {

struct Stopped {};

class StoppingPlatform final : public kl::HeadlessPlatform {
 public:
  int stopAtSleep = 0;
  void sleep(std::chrono::microseconds duration) override {
    if (++sleeps_ == stopAtSleep) throw Stopped{};
    HeadlessPlatform::sleep(duration);
  }

 private:
  int sleeps_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int hour = 0, minute = 0, second = 0;
  if (argc < 3 || std::sscanf(argv[1], "%d:%d:%d", &hour, &minute, &second) != 3) {
    std::cerr << "usage: kl_grid_dump HH:MM:SS KEYS [SLEEPS]\n";
    return 2;
  }
  StoppingPlatform platform;
  platform.setClock(hour, minute, second);
  platform.type(argv[2]);
  if (argc > 3) platform.stopAtSleep = std::atoi(argv[3]);
  if (argc > 4) {
    std::ifstream in(argv[4], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    platform.replaceFile("NAM$.DAT", bytes);
  }
  kl::Console console(platform);
  try {
    kl::runProgram(console);
  } catch (const kl::ScriptExhausted&) {
  } catch (const Stopped&) {
  }
  const kl::Grid& grid = console.grid();
  std::string out = "{\"cells\":[";
  for (int row = 1; row <= kl::kRows; ++row) {
    out += row > 1 ? ",[" : "[";
    for (int col = 1; col <= kl::kCols; ++col) {
      const kl::Cell& cell = grid.at(row, col);
      out += (col > 1 ? ",[" : "[") + std::to_string(cell.code) + "," + std::to_string(cell.fg) +
             "," + std::to_string(cell.bg) + "," + (cell.blink ? "1" : "0") + "]";
    }
    out += "]";
  }
  out += "],\"cursor\":{\"row\":" + std::to_string(grid.cursorRow) +
         ",\"col\":" + std::to_string(grid.cursorCol) +
         ",\"visible\":" + (grid.cursorVisible ? "true" : "false") +
         "},\"elapsedMs\":" + std::to_string(platform.now().count() / 1000) + "}\n";
  out.pop_back();
  out.pop_back();
  out += ",\"tones\":[";
  bool first = true;
  for (const auto& tone : platform.tones()) {
    out += (first ? "[" : ",[") + std::to_string(tone.hertz) + "," +
           std::to_string(static_cast<double>(tone.start.count()) / 1000) + "," +
           std::to_string(static_cast<double>(tone.duration.count()) / 1000) + "]";
    first = false;
  }
  out += "],\"saveFile\":";
  const kl::FileRead save = platform.readFile("NAM$.DAT", 1 << 20);
  if (save.status != kl::FileStatus::ok) {
    out += "null";
  } else {
    out += "[";
    for (std::size_t i = 0; i < save.bytes.size(); ++i) {
      out += (i ? "," : "") + std::to_string(static_cast<unsigned char>(save.bytes[i]));
    }
    out += "]";
  }
  out += "}\n";
  std::cout << out;
  return 0;
}
