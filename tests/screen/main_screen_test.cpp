/*
 * Draws the main screen for a new game on the headless platform and compares the resulting
 * character grid with a picture of the frame. The expected rows are built by writing the new-game
 * values over that picture, so frame and values are checked together, while colours are sampled at
 * chosen cells. The instruction captions exist only during the drawing, so they are captured
 * through the platform's show callback at each pause and checked afterwards. The
 * `showInstructions` flag in the game state decides whether that sequence runs, and drawing with
 * it set clears it.
 */
#include "screen/main_screen.h"

#include <string>
#include <vector>

#include "support/game_fixture.h"

namespace kl::test {
namespace {

// The frame as the player sees it, before any value is written.
const char* const kFrame[23] = {
    "╔═════════════════════════════════════════════════════════════════════════════╗",
    "║ Date                         KESTRALOMBARDINE          Location:            ║",
    "╚═════════════════════════════════════════════════════════════════════════════╝",
    "╔════════════════════════╗╔═════════════════════════╗╔════════════════════════╗",
    "║   HongKong Warehouse   ║║     Ship's Manifest     ║║    Current  Prices     ║",
    "╟────────────────────────╢╟─────────────────────────╢╟────────────────────────╢",
    "║                        ║║                         ║║                        ║",
    "║ OPIUM                  ║║ OPIUM                   ║║ OPIUM                  ║",
    "║ SILK                   ║║ SILK                    ║║ SILK                   ║",
    "║ ARMS                   ║║ ARMS                    ║║ ARMS                   ║",
    "║ GENERAL                ║║ GENERAL                 ║║ GENERAL                ║",
    "╚════════════════════════╝╚═════════════════════════╝╚════════════════════════╝",
    "╔═══════════════════════════════════╗╔════════════════════════════════════════╗",
    "║      Financial Statement:         ║║ Memo:                                  ║",
    "╟───────────────────────────────────╢║                                        ║",
    "║ BANK             DEBT             ║║                                        ║",
    "║ CASH                              ║║                                        ║",
    "╚═══════════════════════════════════╝╚════════════════════════════════════════╝",
    "╔═══╤══════════════╦═══╤═══════════════╦═══╤═══════════════╦═══╤══════════════╗",
    "║ 1 │  HONGKONG    ║ 2 │  SHANGHAI     ║ 3 │  KOWLOON      ║ 4 │  SAIGON      ║",
    "╟───┼──────────────╫───┼───────────────╫───┼───────────────╫───┼──────────────╢",
    "║ 5 │  MANILA      ║ 6 │  SINGAPORE    ║ 7 │  DJAKARTA     ║ 8 │  EXIT        ║",
    "╚═══╧══════════════╩═══╧═══════════════╩═══╧═══════════════╩═══╧══════════════╝",
};

// A piece of text and the screen cell where it starts, with row and column counted from 1. It
// serves both the values laid over the frame and the instruction captions.
struct Text {
  int row;
  int col;
  const char* text;
};

// The values of a new game.
const Text kNewGameValues[] = {
    {2, 7, " 1 - 1850 "},   {2, 68, "HONGKONG "},    {7, 30, "HOLD:   50"},  {7, 42, "GUNS:  0 "},
    {8, 19, "     0"},      {8, 47, "    0"},        {8, 68, "$ 15000.00"},  {9, 68, "$  1300.00"},
    {10, 68, "$   150.00"}, {11, 68, "$    10.00"},  {9, 19, "     0"},      {9, 47, "    0"},
    {10, 19, "     0"},     {10, 47, "    0"},       {11, 19, "     0"},     {11, 47, "    0"},
    {16, 8, "$         0"}, {16, 25, "$      5000"}, {17, 8, "$       400"},
};

// Replaces glyphs of a UTF-8 row from a column on; the row is one glyph per column.
std::string overlay(const std::string& row, int col, const std::string& text) {
  // A box-drawing character takes three bytes, so a column is not a byte offset: column 8 of a row
  // starting with "║" begins at byte 9, not 7. Splitting into glyphs first makes column `col`
  // simply index `col - 1`.
  std::vector<std::string> glyphs;
  for (std::size_t i = 0; i < row.size();) {
    std::size_t n = 1;
    // Plain char may be signed, and then bytes from 0x80 up would be negative and fail all the
    // comparisons below.
    auto lead = static_cast<unsigned char>(row[i]);
    // The lead byte gives the sequence length, tested from the highest range down because each
    // test has only a lower bound. "║" starts with 0xE2 and so takes three bytes; an ASCII byte
    // keeps the length 1.
    if (lead >= 0xF0)
      n = 4;
    else if (lead >= 0xE0)
      n = 3;
    else if (lead >= 0xC0)
      n = 2;
    glyphs.push_back(row.substr(i, n));
    i += n;
  }
  // Each byte of `text` becomes a glyph of its own, so `text` must be ASCII and must end within
  // the row, as nothing checks the index. "HONGKONG " at column 68 replaces columns 68 to 76.
  for (std::size_t k = 0; k < text.size(); ++k)
    glyphs[static_cast<std::size_t>(col - 1) + k] = std::string(1, text[k]);
  std::string out;
  for (const auto& glyph : glyphs) out += glyph;
  return out;
}

class MainScreenTest : public GameFixture {
 protected:
  void SetUp() override {
    newGame();
    // The colour test expects this same pair in column 80, outside the boxes.
    con.setColor(14, 0);  // as start-up leaves it
  }

  // The whole expected screen row for a new game, column 80 blank.
  static std::string expectedRow(int r) {
    // The frame rows are 79 glyphs wide, and the added space is column 80. `r` must lie in 1 to
    // 23, the rows `kFrame` holds; the tests check row 24 separately.
    std::string line = std::string(kFrame[r - 1]) + " ";
    // A row may take several values. Their order does not matter, since they do not overlap and
    // `overlay` keeps the glyph count: row 16 gets columns 8 to 18 and then 25 to 35.
    for (const Text& v : kNewGameValues)
      if (v.row == r) line = overlay(line, v.col, v.text);
    return line;
  }
};

// The empty sleep list is what shows that the drawing ran without a pause.
TEST_F(MainScreenTest, WithoutInstructionsDrawsFrameAndValuesInOneSweep) {
  g.state.showInstructions = 0;
  drawMainScreen(g);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(r), expectedRow(r)) << "row " << r;
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_TRUE(platform.sleeps().empty());
}

// Colours read as foreground/background. Boxes are sampled at opposite corners, and several values
// at their last character, so a colour change that comes too early or too late shows up: the
// six-character stock at column 19 is checked at column 24.
TEST_F(MainScreenTest, ColoursOfFrameLabelsAndValues) {
  drawMainScreen(g);
  const struct {
    int row, col;
    const char* colour;
  } cases[] = {
      {1, 1, "14/4"},   {2, 3, "14/4"},   {3, 79, "14/4"},                   // title bar
      {4, 1, "14/0"},   {12, 26, "14/0"},                                    // warehouse
      {4, 27, "9/0"},   {12, 53, "9/0"},                                     // manifest
      {4, 54, "5/0"},   {12, 79, "5/0"},                                     // prices
      {13, 1, "11/0"},  {18, 37, "11/0"},                                    // financial
      {13, 38, "10/0"}, {16, 39, "10/0"}, {18, 79, "10/0"},                  // memo
      {19, 1, "8/0"},   {21, 40, "8/0"},  {23, 79, "8/0"},                   // ports
      {8, 3, "2/0"},    {11, 56, "2/0"},  {16, 20, "2/0"},  {17, 3, "2/0"},  // labels
      {20, 3, "7/0"},   {20, 67, "7/0"},  {22, 47, "7/0"},                   // port list
      {2, 8, "15/4"},   {2, 68, "15/4"},                                     // date, location
      {8, 24, "15/0"},  {11, 51, "15/0"}, {9, 77, "15/0"},                   // stocks, prices
      {16, 18, "15/0"}, {16, 35, "4/0"},  {17, 18, "15/0"},                  // bank, debt, cash
      {7, 30, "3/0"},   {7, 43, "3/0"},                                      // hold, guns
  };
  for (const auto& c : cases) EXPECT_EQ(color(c.row, c.col), c.colour) << c.row << "," << c.col;
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(text(r, 80, 1), " ") << "row " << r;
    EXPECT_EQ(color(r, 80), "14/0") << "row " << r;
  }
}

// The captions on screen at each of the eight pauses of the instructions.
const std::vector<std::vector<Text>> kCaptionsByPause = {
    {{4, 9, "↑"}, {5, 1, "Ship's Calendar"}},
    {{4, 72, "↑"}, {5, 58, "Your present location"}},
    {{13, 13, "↑"},
     {15, 1, "Total inventory of your warehouse."},
     {16, 1, "You can only transfer cargo"},
     {17, 1, "when you are in HongKong."}},
    {{13, 40, "↑"},
     {15, 25, "List of items aboard ship. Includes"},
     {16, 25, "ship's hold, which starts at 50,"},
     {17, 25, "and ship's guns. Both may be"},
     {18, 25, "increased as you wheel and deal."}},
    {{13, 66, "↑"},
     {15, 47, "These are the commodity prices"},
     {16, 47, "at this location. They fluctuate"},
     {17, 47, "from place to place so check"},
     {18, 47, "closely before buying or selling."}},
    {{19, 18, "↑"},
     {20, 1, "At left is your bank balance and cash"},
     {21, 1, "on hand. You need cash to buy. At right"},
     {22, 1, "is your debt to the moneylender. Bank"},
     {23, 1, "and moneylender located in HongKong."}},
    {{19, 56, "↑"},
     {20, 35, "Questions and statements will appear here."},
     {21, 30, "C/R only if entering a number or letter 'A' for all"}},
    {{20, 15, "And finally, in this area are listed your ports of call."},
     {21, 15, "Make your choice, press the number and away you go..."}},
};

// The arrow is three bytes but one column. The other captions are ASCII, so their byte count is
// their width; a caption with any other multi-byte character would be measured too wide.
int width(const Text& t) {
  return std::string(t.text) == "↑" ? 1 : static_cast<int>(std::string(t.text).size());
}

// The column after a caption is not covered: "Ship's Calendar" at column 1 has 15 characters and
// covers columns 1 to 15.
bool covers(const std::vector<Text>& captions, int r, int c) {
  for (const Text& t : captions)
    if (t.row == r && c >= t.col && c < t.col + width(t)) return true;
  return false;
}

TEST_F(MainScreenTest, InstructionsShowEachCaptionForItsPauseOnly) {
  // Only the pauses show the screen while it is drawn.
  std::vector<Grid> atPause;
  // Each grid is stored as a copy, because the console goes on drawing over its own after the
  // pause.
  platform.onShow = [&](const Grid& grid) { atPause.push_back(grid); };
  g.state.showInstructions = 1;
  drawMainScreen(g);
  // Stops the test here on a wrong number of pauses, since the loop below indexes both lists with
  // the same `k`.
  ASSERT_EQ(atPause.size(), kCaptionsByPause.size());

  for (std::size_t k = 0; k < kCaptionsByPause.size(); ++k) {
    const Grid& grid = atPause[k];
    for (const Text& t : kCaptionsByPause[k]) {
      EXPECT_EQ(textAt(grid, t.row, t.col, width(t)), t.text) << "pause " << k + 1;
      // Arrows blink in white, captions stand in bright white.
      EXPECT_EQ(colorAt(grid, t.row, t.col), width(t) == 1 ? "7/0 blink" : "15/0") << t.text;
    }
    // The first pause has no caption before it, and `k - 1` would wrap around.
    if (k == 0) continue;
    // By the next pause the previous caption is blank or invisible, save
    // where the new one is written over it.
    for (const Text& t : kCaptionsByPause[k - 1])
      for (int c = t.col; c < t.col + width(t); ++c) {
        // Shared cells belong to the new caption, already checked above. At the seventh pause the
        // old row 20 text spans columns 1 to 37 and the new one starts at 35, so only columns 1 to
        // 34 must have vanished.
        if (covers(kCaptionsByPause[k], t.row, c)) continue;
        const Cell& cell = grid.at(t.row, c);
        EXPECT_TRUE(cell.code == ' ' || cell.fg == cell.bg)
            << "pause " << k + 1 << " row " << t.row << " column " << c;
      }
  }
}

// The row comparison also covers the captions of the last pause, which have no later pause to be
// checked at. It sees characters only, so blinking left behind by an arrow is looked for cell by
// cell.
TEST_F(MainScreenTest, InstructionsLeaveOnlyTheFrameAndTakeTwoMediumAndSixLongPauses) {
  g.state.showInstructions = 1;
  drawMainScreen(g);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(r), expectedRow(r)) << "row " << r;
  EXPECT_EQ(row(24), std::string(80, ' '));
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_FALSE(con.grid().at(r, c).blink) << r << "," << c;
  EXPECT_EQ(g.state.showInstructions, 0);

  // The pause lengths come from a second console on its own platform, which keeps the game's sleep
  // list untouched. The test therefore fixes the kind and order of the pauses, not their duration.
  HeadlessPlatform reference;
  Console timer{reference};
  timer.pauseMedium();
  timer.pauseLong();
  const auto medium = reference.sleeps()[0];
  const auto longPause = reference.sleeps()[1];
  const std::vector<std::chrono::microseconds> expected{medium,    medium,    longPause, longPause,
                                                        longPause, longPause, longPause, longPause};
  EXPECT_EQ(platform.sleeps(), expected);
}

TEST_F(MainScreenTest, SecondDrawingHasNoInstructions) {
  g.state.showInstructions = 1;
  drawMainScreen(g);
  // The sleeps of the first drawing stay on record, so the count must remain the same rather than
  // be zero.
  std::size_t pauses = platform.sleeps().size();
  drawMainScreen(g);
  EXPECT_EQ(platform.sleeps().size(), pauses);
}

// The captions of the third to fifth pauses use rows 13 and 15 to 18 but not row 14, so its box
// titles can stay. The other rows lose their frame pieces as well, across all 80 columns, and rows
// 12 and 19 show that the erasing stops at its edges.
TEST_F(MainScreenTest, EraseCaptionsBlanksCaptionRowsButNotRow14) {
  drawMainScreen(g);
  con.setColor(15, 0);
  eraseCaptions(g);
  for (int r : {13, 15, 16, 17, 18}) EXPECT_EQ(row(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(row(14), expectedRow(14));
  EXPECT_EQ(row(12), expectedRow(12));
  EXPECT_EQ(row(19), expectedRow(19));
}

}  // namespace
}  // namespace kl::test
