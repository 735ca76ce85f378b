#pragma once
// Every screen the player was shown, in order, with the news read back from
// the ticker as the player read it go by.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/grid.h"
#include "support/headless/headless_platform.h"
#include "support/screen_text.h"

namespace kl::test {

// The cells a UTF-8 text takes: one for each glyph.
inline int cellsOf(std::string_view text) {
  int n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

class ScreenLog {
 public:
  std::vector<Grid> frames;

  void watch(HeadlessPlatform& platform) {
    platform.onShow = [this](const Grid& grid) { frames.push_back(grid); };
  }
  // Logs as watch() does and types the keys once, at the first screen with
  // the text at the place: keys pressed at that moment of play.
  void typeWhenShown(HeadlessPlatform& platform, int r, int c, std::string text, std::string keys) {
    platform.onShow = [this, &platform, r, c, text = std::move(text), keys = std::move(keys),
                       typed = false](const Grid& grid) mutable {
      frames.push_back(grid);
      if (typed || textAt(grid, r, c, cellsOf(text)) != text) return;
      platform.type(keys);
      typed = true;
    };
  }
  void clear() { frames.clear(); }

  // The first screen with the text at the place, or -1.
  int firstSeen(int r, int c, std::string_view text, int from = 0) const {
    for (std::size_t i = static_cast<std::size_t>(from); i < frames.size(); ++i)
      if (textAt(frames[i], r, c, cellsOf(text)) == text) return static_cast<int>(i);
    return -1;
  }
  bool saw(int r, int c, std::string_view text) const { return firstSeen(r, c, text) >= 0; }
  // The first screen from `from` on with the text anywhere on row r, or -1.
  int firstOnRow(int r, std::string_view text, int from = 0) const {
    if (from < 0) return -1;
    for (std::size_t i = static_cast<std::size_t>(from); i < frames.size(); ++i)
      if (rowText(frames[i], r).find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
  // How often the text came up at the place: a run of screens that keep it
  // counts once, for a message that stands a while.
  int timesShown(int r, int c, std::string_view text) const {
    int n = 0;
    bool shown = false;
    for (const Grid& grid : frames) {
      const bool now = textAt(grid, r, c, cellsOf(text)) == text;
      if (now && !shown) ++n;
      shown = now;
    }
    return n;
  }
  const Grid& at(int i) const { return frames.at(static_cast<std::size_t>(i)); }

  // The news of each flash, pieced together from the ticker's window on
  // row 16 as it moved one column a step.
  std::vector<std::string> news() const {
    static const std::string heading = "**** NEWS FLASH ****   ";
    static const std::string end = "   *** END ***";
    std::vector<std::string> found;
    std::string run;  // the ticker so far, while one is being read
    for (const Grid& grid : frames) {
      const std::string window = textAt(grid, 16, 40, 38);
      if (run.empty()) {
        if (window.rfind(heading, 0) == 0) run = window;
        continue;
      }
      if (window == run.substr(run.size() - 38)) continue;  // shown again
      if (window.substr(0, 37) != run.substr(run.size() - 37)) {
        run.clear();  // not the next step of this ticker
        continue;
      }
      run += window.back();
      if (const std::size_t e = run.find(end); e != std::string::npos) {
        found.push_back(run.substr(heading.size(), e - heading.size()));
        run.clear();
      }
    }
    return found;
  }
};

}  // namespace kl::test
