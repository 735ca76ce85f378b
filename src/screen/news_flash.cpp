#include "screen/news_flash.h"

#include <algorithm>
#include <string>

#include "core/cp437.h"
#include "screen/layout.h"

namespace kl {
namespace {

void siren(Console& con) {
  for (int f = 3000; f >= 1000; f -= 80) con.tone(static_cast<float>(f), 0.1f);
  for (int f = 1000; f <= 3000; f += 80) con.tone(static_cast<float>(f), 0.1f);
}

}  // namespace

void showNews(Game& g) {
  if (g.state.newsText.empty()) return;
  Console& con = g.con;
  siren(con);
  con.setColor(Color::white);

  // The window starts blank, so the heading enters it from the right.
  std::string& ticker = g.state.newsText;
  ticker = std::string(40, ' ') + " **** NEWS FLASH ****   " + ticker + "   *** END *** ";
  const int length = static_cast<int>(ticker.size());
  static const std::string kRule = cp437("═");
  const std::string blank = " ";

  // The rules grow from the right end of the window, and at the end are
  // taken away from the right again as the tail passes.
  const int top = memoRow(1), middle = memoRow(2), bottom = memoRow(3);
  for (int i = 1; i <= length; ++i) {
    const int c = std::max(kMemoColumn + kNewsWidth - i, kMemoColumn);
    printAt(con, top, c, kRule, EndLine::yes);
    printAt(con, bottom, c, kRule, EndLine::yes);
    printAt(con, middle, kMemoColumn,
            ticker.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(kNewsWidth)),
            EndLine::yes);
    con.pauseBrief();
    if (i > length - kNewsWidth) {
      printAt(con, top, length - i + kMemoColumn, blank, EndLine::yes);
      printAt(con, bottom, length - i + kMemoColumn, blank, EndLine::yes);
    }
  }

  con.setColor(kPlainText);
  ticker.clear();
}

}  // namespace kl
