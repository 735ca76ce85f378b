#include "screen/layout.h"

#include "core/number_output.h"

namespace kl {

void atMemoLine(Console& con, int line) {
  con.setCursor(memoRow(line), kMemoColumn);
}

void printMemo(Console& con, int line, std::string_view text, bool endLine) {
  atMemoLine(con, line);
  con.printText(text, endLine);
}

void showLocation(Console& con, std::string_view name) {
  con.setColor(kBarText, kBarBackground);
  con.setCursor(2, 68);
  printField(con, "\\       \\", name);
  con.setColor(kPlainText, kBackground);
}

}  // namespace kl
