#pragma once
// Every byte sequence the terminal backend sends to the terminal, in one
// place. The renderer and the session build their output from these alone.
#include <string>
#include <string_view>

namespace kl::esc {

// Control sequence introducer: ESC [.
inline constexpr std::string_view kCsi = "\x1b[";
// Carriage return: column 1 of the same row.
inline constexpr std::string_view kCarriageReturn = "\r";
// Carriage return and line feed: column 1 of the next row (scrolls at the bottom).
inline constexpr std::string_view kNewLine = "\r\n";
// SGR 0: default colours, blink off.
inline constexpr std::string_view kResetAttributes = "\x1b[0m";
// DECTCEM: show the cursor.
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
// DECTCEM: hide the cursor.
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
// ED 2: erase the whole display (the cursor stays where it is).
inline constexpr std::string_view kEraseDisplay = "\x1b[2J";
// ED 0: erase from the cursor to the end of the display (the cursor stays).
inline constexpr std::string_view kEraseBelow = "\x1b[J";
// EL 0: erase from the cursor to the end of the row (the cursor stays).
inline constexpr std::string_view kEraseRowEnd = "\x1b[K";
// CUP with no parameters: row 1, column 1.
inline constexpr std::string_view kHome = "\x1b[H";
// CUP to row 25, column 1, where the screen ends and the shell takes over.
inline constexpr std::string_view kBottomRow = "\x1b[25;1H";

// What leaves the terminal usable for the shell: default colours, the cursor
// shown, and the cursor on the line below the 25 rows so the screen keeps its
// contents and the prompt appears under them.
inline constexpr std::string_view kRestore = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";
// The same for a terminal that cannot hide its cursor.
inline constexpr std::string_view kRestoreShownCursor = "\x1b[0m\x1b[25;1H\r\n";

// Mode 1049 set: the cursor saved and the alternate screen taken, which a
// full-screen program draws on while the shell's screen waits unchanged.
inline constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h";
// What gives the terminal back from the alternate screen: default colours,
// the cursor shown, then the shell's screen and its cursor as they were.
inline constexpr std::string_view kRestoreFromAlternate = "\x1b[0m\x1b[?25h\x1b[?1049l";
// The same for a terminal that cannot hide its cursor.
inline constexpr std::string_view kRestoreFromAlternateShownCursor = "\x1b[0m\x1b[?1049l";

// SGR parameters.
inline constexpr int kSgrReset = 0;
inline constexpr int kSgrBold = 1;
inline constexpr int kSgrBlink = 5;
inline constexpr int kSgrReverse = 7;
inline constexpr int kSgrForeground = 30;        // + ANSI colour 0-7
inline constexpr int kSgrBrightForeground = 90;  // + ANSI colour 0-7 (aixterm bright)
inline constexpr int kSgrBackground = 40;        // + ANSI colour 0-7
inline constexpr char kSgrFinal = 'm';

// Final bytes of the cursor movements, each preceded by kCsi and a count.
inline constexpr char kCursorUp = 'A';         // CUU n: n rows up
inline constexpr char kCursorDown = 'B';       // CUD n: n rows down
inline constexpr char kCursorForward = 'C';    // CUF n: n columns right
inline constexpr char kCursorBackward = 'D';   // CUB n: n columns left
inline constexpr char kCursorPosition = 'H';   // CUP row;col
inline constexpr char kEraseCharacters = 'X';  // ECH n: erase n cells from the cursor, which stays

// CSI n <final>; a count of 1 is left out since it is the default.
inline void appendMove(std::string& out, int count, char final) {
  out += kCsi;
  if (count != 1) out += std::to_string(count);
  out += final;
}

// xterm's window operation 8: the text area resized to rows x cols
// characters; terminals without it ignore it.
inline void appendWindowSize(std::string& out, int rows, int cols) {
  out += kCsi;
  out += "8;";
  out += std::to_string(rows);
  out += ';';
  out += std::to_string(cols);
  out += 't';
}

// CUP row;col in its shortest form: column 1 and row 1 are the defaults.
inline void appendPosition(std::string& out, int row, int col) {
  out += kCsi;
  if (row != 1 || col != 1) {
    if (row != 1) out += std::to_string(row);
    if (col != 1) {
      out += ';';
      out += std::to_string(col);
    }
  }
  out += kCursorPosition;
}

}  // namespace kl::esc
