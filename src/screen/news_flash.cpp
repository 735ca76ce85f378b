#include "screen/news_flash.h"

#include <algorithm>
#include <string>

#include "core/cp437.h"

namespace kl {
namespace {

void siren(Console& con) {
  for (int f = 3000; f >= 1000; f -= 80) con.tone(static_cast<float>(f), 0.1f);
  for (int f = 1000; f <= 3000; f += 80) con.tone(static_cast<float>(f), 0.1f);
}

void printAt(Console& con, int row, int col, const std::string& text) {
  con.setCursor(row, col);
  con.printText(text, true);
}

}  // namespace

void showNews(Game& g) {
  if (g.state.newsText.empty()) return;
  Console& con = g.con;
  siren(con);
  con.setColor(7);

  // The window starts blank, so the heading enters it from the right.
  std::string& ticker = g.state.newsText;
  ticker = std::string(40, ' ') + " **** NEWS FLASH ****   " + ticker + "   *** END *** ";
  const int length = static_cast<int>(ticker.size());
  const std::string rule = cp437("═");
  const std::string blank = " ";

  for (int i = 1; i <= length; ++i) {
    const int c = std::max(78 - i, 40);
    printAt(con, 15, c, rule);
    printAt(con, 17, c, rule);
    printAt(con, 16, 40, ticker.substr(static_cast<std::size_t>(i - 1), 38));
    con.pauseBrief();
    if (i > length - 38) {
      printAt(con, 15, length - i + 40, blank);
      printAt(con, 17, length - i + 40, blank);
    }
  }

  con.setColor(15);
  ticker.clear();
}

}  // namespace kl
