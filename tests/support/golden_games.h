#pragma once
// The games kept in tests/replays/, four files each:
//   NAME.script  what the player did (keys, clock, writes; game_script.h)
//   NAME.replay  its recording, made by playing the script through the recorder
//   NAME.result  the one line that verifying the recording prints
//   NAME.screen  the screen the game ends on, cell by cell (below)
// scripts/golden makes the last three again from the scripts.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/cp437.h"
#include "flow/program.h"
#include "platform/replay/recording_platform.h"
#include "support/headless/game_script.h"

namespace kl::test {

inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of the scripts in the folder, sorted.
inline std::vector<std::string> goldenGameNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The recording of a script's game. The player's pace is made up, a key
// every 300 ms, so that recording the same script again gives the same bytes.
inline std::string recordGameScript(const GameScript& script) {
  ScriptedPlatform player(script);
  player.keepRecords(false);
  MemorySink sink;
  auto now = std::chrono::steady_clock::time_point{};
  {
    RecordingPlatform recorder(player, sink, "",
                               [&] { return now += std::chrono::milliseconds(300); });
    Console con(recorder);
    try {
      runProgram(con);
    } catch (const ScriptExhausted&) {
      // The recording ends where the player stopped.
    }
    recorder.finish();
  }
  return sink.bytes();
}

// The screen as text: the 25 rows as the player sees them (UTF-8), then 25
// rows of foreground colours (one hex digit a cell), 25 rows of backgrounds
// (0 to 7; a to h when the cell blinks), and the cursor.
inline std::string goldenScreenText(const Grid& grid) {
  std::string glyphs, fore, back;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = grid.at(r, c);
      glyphs += cell.code == 0 ? std::string(" ") : utf8Encode(cp437ToUnicode(cell.code));
      fore += "0123456789abcdef"[cell.fg & 15];
      back += static_cast<char>((cell.blink ? 'a' : '0') + (cell.bg & 7));
    }
    glyphs += '\n';
    fore += '\n';
    back += '\n';
  }
  return glyphs + fore + back + "cursor " + std::to_string(grid.cursorRow) + " " +
         std::to_string(grid.cursorCol) + (grid.cursorVisible ? " shown" : " hidden") + "\n";
}

}  // namespace kl::test
