/*
 * Copies the game state onto fixed cells of the main screen, whose labels and frames must already
 * be drawn. Nothing is cleared first; new text simply overwrites the old. Blanking the memo box is
 * separate and leaves the values alone.
 */
#include "screen/status_panel.h"

#include <cmath>
#include <string>

#include "core/number_output.h"
#include "screen/layout.h"

namespace kl {
namespace {

constexpr Color kDebtColor = Color::red;
// Free hold space and guns, on the manifest's top line.
constexpr Color kShipColor = Color::cyan;

}  // namespace

void refreshStatus(Game& g) {
  Console& con = g.con;
  const GameState& s = g.state;

  con.setColor(kBarText, kBarBackground);
  con.setCursor(2, 7);
  printNumber(con, s.month);
  con.printText("-");
  printNumber(con, s.year, true);
  showLocation(con, portName(s, s.location));

  for (Goods good : allGoods) {
    // The goods' index picks the row: general cargo, index 3, lands on row 11.
    const int row = 8 + good;
    con.setCursor(row, 19);
    printField(con, "######", s.warehouse[good]);
    con.setCursor(row, 47);
    printField(con, "#####", s.aboard[good]);
    con.setCursor(row, 68);
    printField(con, "$######.##", s.price[good]);
  }

  con.setCursor(16, 8);
  printField(con, "$##########", s.bankBalance);
  con.setCursor(16, 25);
  con.setColor(kDebtColor);
  printField(con, "$##########", s.debt);
  con.setCursor(17, 8);
  con.setColor(kPlainText);
  // Cents are dropped, not rounded: 99.75 shows as 99, never more than the cash held.
  printField(con, "$##########", std::floor(s.cash));

  // Leaves the bar's background; the one-argument call below changes only the text colour.
  con.setColor(kPlainText, kBackground);
  con.setColor(kShipColor);
  con.setCursor(7, 30);
  printField(con, "HOLD:#####", s.holdCapacity);
  con.setCursor(7, 42);
  con.printText("GUNS: ");
  printNumber(con, s.guns, true);
}

void clearMemo(Game& g) {
  for (int line = 1; line <= kMemoLines; ++line)
    printMemo(g.con, line, std::string(kMemoWidth, ' '), true);
}

}  // namespace kl
