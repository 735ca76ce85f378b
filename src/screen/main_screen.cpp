/*
 * Paints the whole main screen from the top down: title bar, three stock boxes, financial and memo
 * boxes, ports box, then the labels and port names inside them. When the instruction flag is set,
 * captions and pauses are woven between the boxes, each shown in screen space that a later box has
 * yet to take. The order of drawing therefore matters: a box covers or follows the captions before
 * it, and an erasure must not reach a box already drawn. The status values go on last, over the
 * finished boxes, and the flag is then cleared so that the next drawing runs without the tour.
 */
#include "screen/main_screen.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp437.h"
#include "screen/layout.h"
#include "screen/status_panel.h"

namespace kl {
namespace {

// The caption arrow, code 24 of code page 437.
const std::string kArrow(1, '\x18');
constexpr Color kArrowColor = blinking(Color::white);
constexpr Color kCaptionColor = Color::brightWhite;
constexpr Color kHidden = blinking(Color::black);  // invisible on black

// A box's lines as written here, in code page 437: each box keeps its own,
// made at its first drawing, since the boxes are drawn at every start.
using BoxLines = std::vector<std::string>;
// Turns the source's multi-byte box characters into one byte per screen cell, so that a line's
// length equals its width in columns. Caption texts skip this step and must stay plain ASCII.
BoxLines inCodePage(std::initializer_list<const char*> lines) {
  BoxLines out;
  for (const char* line : lines) out.push_back(cp437(line));
  return out;
}

// One box: each line printed from the box's left column, ending the line.
void drawBox(Console& con, int top, int left, const BoxLines& lines) {
  int row = top;
  for (const std::string& line : lines) {
    // The cursor is set anew for each line because ending a line sends it to column 1, not to the
    // box's left edge.
    con.setCursor(row++, left);
    con.printText(line, true);
  }
}

void drawTitleBar(Console& con) {
  static const BoxLines kLines = inCodePage(
      {"╔═════════════════════════════════════════════════════════════════════════════╗",
       "║ Date                         KESTRALOMBARDINE          Location:            ║",
       "╚═════════════════════════════════════════════════════════════════════════════╝"});
  // One cursor setting is enough here: the bar starts in column 1, which is where each ended line
  // leaves the cursor.
  con.setCursor(1, 1);
  for (const std::string& line : kLines) con.printText(line, true);
}

void drawWarehouseBox(Console& con) {
  static const BoxLines kLines = inCodePage(
      {"╔════════════════════════╗", "║   HongKong Warehouse   ║", "╟────────────────────────╢",
       "║                        ║", "║                        ║", "║                        ║",
       "║                        ║", "║                        ║", "╚════════════════════════╝"});
  // Nine lines from row 4 end at row 12, as in the two boxes beside it, which leaves row 13 free
  // for the tour's arrow.
  drawBox(con, 4, 1, kLines);
}

void drawManifestBox(Console& con) {
  static const BoxLines kLines = inCodePage(
      {"╔═════════════════════════╗", "║     Ship's Manifest     ║", "╟─────────────────────────╢",
       "║                         ║", "║                         ║", "║                         ║",
       "║                         ║", "║                         ║",
       "╚═════════════════════════╝"});
  drawBox(con, 4, 27, kLines);
}

void drawPricesBox(Console& con) {
  static const BoxLines kLines = inCodePage(
      {"╔════════════════════════╗", "║    Current  Prices     ║", "╟────────────────────────╢",
       "║                        ║", "║                        ║", "║                        ║",
       "║                        ║", "║                        ║", "╚════════════════════════╝"});
  drawBox(con, 4, 54, kLines);
}

void drawFinancialBox(Console& con) {
  static const BoxLines kLines = inCodePage(
      {"╔═══════════════════════════════════╗", "║      Financial Statement:         ║",
       "╟───────────────────────────────────╢", "║                                   ║",
       "║                                   ║", "╚═══════════════════════════════════╝"});
  drawBox(con, 13, 1, kLines);
}

void drawMemoBox(Console& con) {
  static const BoxLines kLines = inCodePage(
      {"╔════════════════════════════════════════╗", "║ Memo:                                  ║",
       "║                                        ║", "║                                        ║",
       "║                                        ║", "╚════════════════════════════════════════╝"});
  drawBox(con, 13, 38, kLines);
}

void drawPortsBox(Console& con) {
  static const BoxLines kLines = inCodePage(
      {"╔═══╤══════════════╦═══╤═══════════════╦═══╤═══════════════╦═══╤══════════════╗",
       "║   │              ║   │               ║   │               ║   │              ║",
       "╟───┼──────────────╫───┼───────────────╫───┼───────────────╫───┼──────────────╢",
       "║   │              ║   │               ║   │               ║   │              ║",
       "╚═══╧══════════════╩═══╧═══════════════╩═══╧═══════════════╩═══╧══════════════╝"});
  drawBox(con, 19, 1, kLines);
}

// Writes blanks over a stretch of one row; count must not be negative, since the cast would turn
// it into a huge length.
void blanksAt(Console& con, int row, int col, int count) {
  printAt(con, row, col, std::string(static_cast<std::size_t>(count), ' '), EndLine::yes);
}

// A blinking arrow and, below it, caption lines from one column.
void showCaption(Console& con, int arrowRow, int arrowCol, int firstRow, int col,
                 std::initializer_list<const char*> lines) {
  con.setColor(kArrowColor);
  printAt(con, arrowRow, arrowCol, kArrow, EndLine::yes);
  con.setColor(kCaptionColor);
  int row = firstRow;
  for (const char* line : lines) printAt(con, row++, col, line, EndLine::yes);
}

// A caption under the arrow at row 13, held for a long pause, then erased.
void explainBox(Game& g, int arrowCol, int col, std::initializer_list<const char*> lines) {
  // The caption starts at row 15, so three lines reach row 17, within the rows that eraseCaptions
  // blanks; a fifth line, at row 19, would stay on the screen.
  showCaption(g.con, 13, arrowCol, 15, col, lines);
  g.con.pauseLong();
  eraseCaptions(g);
}

// The top two captions vanish by being written again in blinking black.
void hideTopCaption(Console& con, int arrowCol, int col, int width) {
  // What remains in rows 4 and 5 is covered later, when the boxes starting at row 4 are drawn over
  // it.
  con.setColor(kHidden);
  printAt(con, 4, arrowCol, kArrow, EndLine::yes);
  blanksAt(con, 5, col, width);
}

void removeArrow(Console& con, int row, int col) {
  con.setColor(kArrowColor);
  blanksAt(con, row, col, 1);
}

void drawLabels(Console& con) {
  con.setColor(Color::green, Color::black);
  // Goods start at row 8, the second of the boxes' five empty rows (7 to 11), so four names fit
  // above the bottom border at row 12. The three columns are each two right of a box's left edge:
  // 1, 27 and 54.
  for (int i = 0; i < kGoodsCount; ++i)
    for (int col : {3, 29, 56})
      printAt(con, 8 + i, col, goodsNames[static_cast<std::size_t>(i)], EndLine::yes);
  printAt(con, 16, 3, "BANK             DEBT", EndLine::yes);
  printAt(con, 17, 3, "CASH", EndLine::yes);
}

void drawPortList(Console& con) {
  con.setColor(Color::white);
  // Pairs of number and name columns: 3 is the middle of the first narrow cell (2 to 4), and 8
  // lies in the wide cell that begins at 6. Moving a divider in the ports box means moving these
  // too.
  constexpr int columns[] = {3, 8, 22, 27, 42, 47, 62, 67};
  const char* rows[2][8] = {
      {"1", "HONGKONG", "2", "SHANGHAI", "3", "KOWLOON", "4", "SAIGON"},
      {"5", "MANILA", "6", "SINGAPORE", "7", "DJAKARTA", "8", "EXIT"},
  };
  // Rows 20 and 22 are the box's two open rows; row 21 between them is its dividing line.
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 8; ++i) printAt(con, 20 + 2 * r, columns[i], rows[r][i], EndLine::yes);
}

}  // namespace

// Clears full rows, not just the caption's columns, so it would also wipe the financial and memo
// boxes, which fill rows 13 to 18. The tour calls it only before those are drawn. Row 14 is left
// out because captions put nothing there.
void eraseCaptions(Game& g) {
  for (int row : {13, 15, 16, 17, 18}) {
    g.con.setCursor(row, 1);
    // 80 blanks fill the row; the cursor wraps to the next one by itself.
    g.con.printText(std::string(80, ' '));
  }
}

void drawMainScreen(Game& g) {
  Console& con = g.con;
  // Read once, before anything is drawn, so that the whole pass either has the tour or does not;
  // any value but 1 means no tour.
  const bool instructions = g.state.showInstructions == 1;

  con.clearScreen();
  con.setColor(Color::yellow, kBarBackground);
  drawTitleBar(con);
  con.setColor(kPlainText, kBackground);

  if (instructions) {
    showCaption(con, 4, 9, 5, 1, {"Ship's Calendar"});
    con.pauseMedium();
    hideTopCaption(con, 9, 1, 15);

    showCaption(con, 4, 72, 5, 58, {"Your present location"});
    con.pauseMedium();
    hideTopCaption(con, 72, 58, 21);
  }

  // Every box sets its own colour first, because the captions before it leave theirs behind.
  con.setColor(Color::yellow);
  drawWarehouseBox(con);
  if (instructions) {
    explainBox(g, 13, 1,
               {"Total inventory of your warehouse.", "You can only transfer cargo",
                "when you are in HongKong."});
  }

  con.setColor(Color::brightBlue);
  drawManifestBox(con);
  if (instructions) {
    explainBox(g, 40, 25,
               {"List of items aboard ship. Includes", "ship's hold, which starts at 50,",
                "and ship's guns. Both may be", "increased as you wheel and deal."});
  }

  con.setColor(Color::magenta);
  drawPricesBox(con);
  if (instructions) {
    explainBox(g, 66, 47,
               {"These are the commodity prices", "at this location. They fluctuate",
                "from place to place so check", "closely before buying or selling."});
  }

  con.setColor(Color::brightCyan);
  drawFinancialBox(con);
  if (instructions) {
    // From here on captions go below row 18, as the box just drawn takes rows 13 to 18.
    showCaption(con, 19, 18, 20, 1,
                {"At left is your bank balance and cash", "on hand. You need cash to buy. At right",
                 "is your debt to the moneylender. Bank", "and moneylender located in HongKong."});
    con.pauseLong();
    // Erased piece by piece, since eraseCaptions would take the financial box with it. Each width
    // must cover its caption: the second line is 39 characters long, so 39 blanks are written. A
    // longer text needs a larger count.
    removeArrow(con, 19, 18);
    con.setColor(kCaptionColor);
    blanksAt(con, 20, 1, 37);
    blanksAt(con, 21, 1, 39);
    blanksAt(con, 22, 1, 37);
    blanksAt(con, 23, 1, 42);
  }

  con.setColor(Color::brightGreen);
  drawMemoBox(con);
  if (instructions) {
    con.setColor(kArrowColor);
    printAt(con, 19, 56, kArrow, EndLine::yes);
    con.setColor(kCaptionColor);
    printAt(con, 20, 35, "Questions and statements will appear here.", EndLine::yes);
    printAt(con, 21, 30, "C/R only if entering a number or letter 'A' for all", EndLine::yes);
    con.pauseLong();
    removeArrow(con, 19, 56);
    con.setColor(kCaptionColor);
    blanksAt(con, 20, 35, 42);
    blanksAt(con, 21, 30, 51);
    // The ports box drawn next covers these two.
    printAt(con, 20, 15, "And finally, in this area are listed your ports of call.", EndLine::yes);
    printAt(con, 21, 15, "Make your choice, press the number and away you go...", EndLine::yes);
    con.pauseLong();
  }

  con.setColor(Color::grey);
  // The box's empty cells are printed as blanks, so the labels and port names have to come after
  // the boxes or they would be erased.
  drawPortsBox(con);
  drawLabels(con);
  drawPortList(con);
  refreshStatus(g);
  g.state.showInstructions = 0;
}

}  // namespace kl
