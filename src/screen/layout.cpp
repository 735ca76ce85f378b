#include "screen/layout.h"

#include "core/number_output.h"

namespace kl {

void printAt(Console& con, int row, int col, std::string_view text, EndLine end) {
  con.setCursor(row, col);
  con.printText(text, end == EndLine::yes);
}

void atMemoLine(Console& con, int line) {
  con.setCursor(memoRow(line), kMemoColumn);
}

void printMemo(Console& con, int line, std::string_view text, bool endLine) {
  atMemoLine(con, line);
  // Cut at the box's right edge: a longer line (a long name in it) would run
  // over the frame and on into the boxes below, which nothing redraws.
  con.printText(text.substr(0, kMemoWidth), endLine);
}

void showLocation(Console& con, std::string_view name) {
  con.setColor(kBarText, kBarBackground);
  con.setCursor(2, 68);
  printField(con, "\\       \\", name);
  con.setColor(kPlainText, kBackground);
}

}  // namespace kl
