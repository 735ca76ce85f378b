// The renderer on the terminals of the terminfo entries most met: each gets
// only the sequences its entry lists, and makes do without the others.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminfo.h"
#include "renderer_checks.h"
#include "vt_screen.h"

namespace kl {
namespace {

using test::cell;
using test::EraseSetup;
using test::Pick;
using test::showsEachRandomGridOn;
using test::showsGrid;
using test::VtLacks;
using test::VtScreen;

// What `infocmp` shows of each entry, written out by hand.
struct Entry {
  const char* term;
  bool backgroundErase;
  bool colors;
  VtLacks lacks;
  bool alternateScreen;  // smcup and rmcup as CSI ?1049 h and l
};
constexpr Entry kEntries[] = {
    // No colour, no ech, no civis or cnorm; clear is home and ed.
    {"vt100",
     false,
     false,
     {.eraseCharacters = true, .cursorVisibility = true, .eraseDisplay = true},
     false},
    {"linux", true, true, {.eraseDisplay = true}, false},
    {"screen", false, true, {.eraseCharacters = true, .eraseDisplay = true}, true},
    {"xterm-256color", true, true, {}, true},
};

TEST(TerminalEntries, TerminfoSaysWhatEachTerminalHas) {
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.term);
    const TerminalAbilities a = terminalAbilities(e.term);
    ASSERT_TRUE(a.known) << "the terminfo entry is not installed (ncurses-base, ncurses-term)";
    EXPECT_EQ(a.backgroundErase, e.backgroundErase);
    EXPECT_EQ(colorModeFor(a), e.colors ? ColorMode::bright : ColorMode::none);
    EXPECT_EQ(a.eraseCharacters, !e.lacks.eraseCharacters);
    EXPECT_EQ(a.cursorVisibility, !e.lacks.cursorVisibility);
    EXPECT_EQ(a.eraseDisplay, !e.lacks.eraseDisplay);
    EXPECT_EQ(a.alternateScreen, e.alternateScreen);
    // What all four have.
    EXPECT_TRUE(a.cursorAddress && a.relativeMoves && a.eraseRowEnd && a.eraseBelow);
    EXPECT_TRUE(a.bold && a.blink && a.reverse);
  }
  // A terminal that cannot take CSI row;col H is known to have no cursor
  // addressing as the game sends it.
  EXPECT_FALSE(terminalAbilities("vt52").cursorAddress);
  // One terminfo does not know is taken to be like the terminals in use today.
  const TerminalAbilities unknown = terminalAbilities("no-such-terminal-kl");
  EXPECT_FALSE(unknown.known);
  EXPECT_TRUE(unknown.eraseCharacters && unknown.cursorVisibility && unknown.eraseDisplay &&
              unknown.alternateScreen);
}

// Random changes of cells and of the cursor, runs of blanks among them.
auto randomChanges(Pick& pick) {
  return [&pick](Grid& grid) {
    static constexpr std::uint8_t kCodes[] = {' ', ' ', ' ', 'A', 'b', 201, 219, 0};
    static constexpr std::uint8_t kFgs[] = {7, 7, 0, 4, 8, 12, 14, 15};
    static constexpr std::uint8_t kBgs[] = {0, 0, 0, 4, 7};
    if (pick(10) == 0) grid.cells.fill(Cell{' ', 7, kBgs[pick(std::size(kBgs))], false});
    const int changes = pick(5) == 0 ? 1500 : pick(60);
    for (int i = 0; i < changes; ++i) {
      const int row = 1 + pick(kRows);
      const int col = 1 + pick(kCols);
      const int run = 1 + (pick(3) == 0 ? pick(80) : pick(6));
      const Cell c{kCodes[pick(std::size(kCodes))], kFgs[pick(std::size(kFgs))],
                   kBgs[pick(std::size(kBgs))], pick(8) == 0};
      for (int k = 0; k < run && col + k <= kCols; ++k) grid.at(row, col + k) = c;
    }
    grid.cursorVisible = pick(2) == 0;
    grid.cursorRow = 1 + pick(kRows);
    grid.cursorCol = 1 + pick(kCols);
  };
}

// Each terminal, modelled with only what its entry lists, shows every grid
// of a random sequence, and is never sent what it lacks.
TEST(TerminalEntries, EachTerminalGetsOnlyWhatItsEntryLists) {
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.term);
    const TerminalAbilities abilities = terminalAbilities(e.term);
    const ColorMode colors = colorModeFor(abilities);
    Renderer renderer(GlyphMode::utf8, colors);
    renderer.setAbilities(abilities);
    VtLacks lacks = e.lacks;
    lacks.colors = !e.colors;
    VtScreen vt(kRows, kCols, e.backgroundErase, lacks);
    const EraseSetup setup{e.term, e.backgroundErase, kRows, kCols};
    Pick pick(4242);
    ASSERT_TRUE(showsEachRandomGridOn(renderer, vt, GlyphMode::utf8, colors, setup,
                                      !e.lacks.cursorVisibility, 300, pick, randomChanges(pick)));
  }
}

// xterm's entry lists everything the renderer sends: its bytes are those of
// the renderer with background erase, which the other renderer tests and the
// benchmark's byte counts pin down.
TEST(TerminalEntries, XtermGetsTheSameBytesAsBefore) {
  Renderer xterm(GlyphMode::utf8);
  xterm.setAbilities(terminalAbilities("xterm-256color"));
  Renderer plain(GlyphMode::utf8);
  plain.setBackgroundErase(true);
  Pick pick(99);
  auto change = randomChanges(pick);
  Grid grid;
  for (int step = 0; step < 200; ++step) {
    change(grid);
    std::string a, b;
    xterm.render(grid, a);
    plain.render(grid, b);
    ASSERT_EQ(a, b) << "step " << step;
  }
}

TEST(TerminalEntries, Vt100GetsSpacesForErasesAndNoCursorHiding) {
  Renderer renderer(GlyphMode::utf8, ColorMode::none);
  renderer.setAbilities(terminalAbilities("vt100"));
  Grid grid;
  for (int col = 1; col <= 20; ++col) grid.at(3, col) = cell('x');
  std::string out;
  renderer.render(grid, out);
  // Home and ED 0 for the erase, and no DECTCEM for the hidden cursor; the
  // rows the erase left blank get nothing more, not even EL.
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[J\x1b[3H" + std::string(20, 'x'));
  // A run of blanks inside a row: spaces where xterm gets ECH (the cursor
  // back from after the x's first).
  for (int col = 5; col <= 14; ++col) grid.at(3, col) = cell(' ');
  out.clear();
  renderer.render(grid, out);
  EXPECT_EQ(out, "\x1b[16D          ");
  VtLacks lacks{.eraseCharacters = true, .cursorVisibility = true, .eraseDisplay = true};
  VtScreen vt(kRows, kCols, false, lacks);
  Renderer again(GlyphMode::utf8, ColorMode::none);
  again.setAbilities(terminalAbilities("vt100"));
  out.clear();
  again.render(grid, out);
  vt.feed(out);
  EXPECT_TRUE(vt.errors().empty()) << vt.errors().front();
  EXPECT_TRUE(showsGrid(vt, grid, GlyphMode::utf8, ColorMode::none, false));
}

// A terminal with cursor addressing and nothing else of what the renderer
// can do without: every cell written, every move a CUP, CR or LF.
TEST(TerminalEntries, CursorAddressingAloneIsEnough) {
  TerminalAbilities bare;
  bare.known = true;
  bare.relativeMoves = bare.eraseRowEnd = bare.eraseDisplay = bare.eraseBelow = false;
  bare.eraseCharacters = bare.cursorVisibility = false;
  const VtLacks lacks{.eraseCharacters = true,
                      .cursorVisibility = true,
                      .eraseDisplay = true,
                      .relativeMoves = true,
                      .eraseRowEnd = true,
                      .eraseBelow = true};
  for (const ColorMode colors : {ColorMode::bright, ColorMode::none}) {
    Renderer renderer(GlyphMode::utf8, colors);
    renderer.setAbilities(bare);
    VtScreen vt(kRows, kCols, false, lacks);
    const EraseSetup setup{"bare", false, kRows, kCols};
    Pick pick(7);
    ASSERT_TRUE(showsEachRandomGridOn(renderer, vt, GlyphMode::utf8, colors, setup, false, 200,
                                      pick, randomChanges(pick)));
  }
}

// Attributes the entry does not list are left out: the cell shows without.
TEST(TerminalEntries, MissingAttributesAreLeftOut) {
  TerminalAbilities plain;
  plain.bold = plain.blink = plain.reverse = false;
  const auto firstChange = [&](ColorMode colors, const Cell& c) {
    test::Primed p(colors);
    p.renderer.setAbilities(plain);
    p.grid.at(1, 1) = c;
    return p.render();
  };
  EXPECT_EQ(firstChange(ColorMode::bright, cell('A', 4, 0, true)), "[H[31mA");
  EXPECT_EQ(firstChange(ColorMode::eight, cell('A', 14, 0)), "[H[33mA");
  EXPECT_EQ(firstChange(ColorMode::none, cell('A', 7, 4)), "[HA");
}

TEST(TerminalColors, NoColorMeansNoColourUnlessTheOptionSaysOtherwise) {
  const struct {
    std::optional<ColorMode> option;
    const char* noColor;
    std::optional<ColorMode> want;
  } cases[] = {
      {std::nullopt, nullptr, std::nullopt},  // the terminal's entry decides
      {std::nullopt, "", std::nullopt},
      {std::nullopt, "1", ColorMode::none},
      {std::nullopt, "0", ColorMode::none},  // any value that is not empty
      {ColorMode::bright, "1", ColorMode::bright},
      {ColorMode::eight, "yes", ColorMode::eight},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(colorModeAskedFor(c.option, c.noColor), c.want)
        << (c.noColor != nullptr ? c.noColor : "unset");
  }
}

}  // namespace
}  // namespace kl
