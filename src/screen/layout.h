#pragma once
// The places and colours of the main screen that play writes to, by name.
#include <string_view>

#include "core/color.h"
#include "core/console.h"

namespace kl {

// The title bar's white on red: the date and the location are written in it.
inline constexpr Color kBarText = Color::brightWhite;
inline constexpr Color kBarBackground = Color::red;
// Play's own white on black: questions, answers and values.
inline constexpr Color kPlainText = Color::brightWhite;
inline constexpr Color kBackground = Color::black;

// The memo box holds three lines, screen rows 15 to 17, where every question
// and message of play is written from column 40. Blanking a line covers
// columns 40 to 78; the news ticker runs in columns 40 to 77.
inline constexpr int kMemoLines = 3;
inline constexpr int kMemoColumn = 40;
inline constexpr int kMemoWidth = 39;
inline constexpr int kNewsWidth = 38;

// Whether a text ends its line, sending the cursor to column 1 of the next
// row, or leaves the cursor after it.
enum class EndLine : bool { no, yes };

// A text at a place on the screen, in the current colour.
void printAt(Console& con, int row, int col, std::string_view text, EndLine end);

// The screen row of memo line 1 to 3.
constexpr int memoRow(int line) {
  return 14 + line;
}
// The cursor at the start of memo line 1 to 3.
void atMemoLine(Console& con, int line);
// A text from the start of memo line 1 to 3, in the current colour, cut to
// the line's 39 columns; the line is not ended unless asked.
void printMemo(Console& con, int line, std::string_view text, bool endLine = false);

// The location field, nine cells of the title bar from row 2, column 68:
// writes a port's name or "at Sea" there in the bar's colours, padded or cut
// to nine, then sets white on black.
void showLocation(Console& con, std::string_view name);

}  // namespace kl
