#pragma once
// A tiny terminal for tests: applies the bytes the backend writes (cursor
// moves, CR, LF, SGR, erases of the display, of a row's end and of cells,
// cursor visibility, UTF-8 text) to a cell model, keeps every SGR value,
// and notes anything a real terminal would take differently from what the
// renderer means: stray control bytes, unknown sequences, sequences the
// terminal it stands for lacks, wraps and scrolls.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kl::test {

struct VtCell {
  char32_t ch = U' ';
  int fg = -1;  // ANSI 0-15, -1 the terminal's default
  int bg = -1;  // ANSI 0-7, -1 the terminal's default
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

// The sequences a terminal's entry may leave out; the model takes each one
// its terminal lacks as an error.
struct VtLacks {
  bool eraseCharacters = false;   // ECH
  bool cursorVisibility = false;  // DECTCEM, CSI ?25 h and l
  bool eraseDisplay = false;      // ED 2 (ED 0 is always there)
  bool colors = false;            // SGR 30-47 and 90-97
  bool relativeMoves = false;     // CUU, CUD, CUF, CUB
  bool eraseRowEnd = false;       // EL
  bool eraseBelow = false;        // ED 0
};

class VtScreen {
 public:
  // With backgroundErase (bce), erased cells take the current background;
  // without it, the terminal's default one.
  explicit VtScreen(int rows = 25, int cols = 80, bool backgroundErase = true, VtLacks lacks = {})
      : rows_(rows),
        cols_(cols),
        backgroundErase_(backgroundErase),
        lacks_(lacks),
        cells_(static_cast<std::size_t>(rows * cols)) {}

  void feed(std::string_view bytes) {
    for (const char c : bytes) feedByte(static_cast<unsigned char>(c));
  }

  const VtCell& at(int row, int col) const {
    return cells_[static_cast<std::size_t>((row - 1) * cols_ + col - 1)];
  }
  // The row as UTF-32 text.
  std::u32string rowText(int row) const {
    std::u32string text;
    for (int col = 1; col <= cols_; ++col) text += at(row, col).ch;
    return text;
  }
  bool screenContains(std::u32string_view text) const {
    for (int row = 1; row <= rows_; ++row) {
      if (rowText(row).find(text) != std::u32string::npos) return true;
    }
    return false;
  }

  int row() const { return row_; }
  int col() const { return col_; }
  bool cursorVisible() const { return cursorVisible_; }
  int scrolls() const { return scrolls_; }
  int wraps() const { return wraps_; }
  bool alternateScreenUsed() const { return alternateScreen_; }
  bool onAlternateScreen() const { return onAlternate_; }
  // Each size asked for with xterm's window operation 8, rows and columns.
  const std::vector<std::pair<int, int>>& sizeRequests() const { return sizeRequests_; }
  // Every SGR value fed so far, in order; an empty one is 0.
  const std::vector<int>& sgrValues() const { return sgrValues_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  enum class State { ground, escape, csi, utf8 };

  VtCell& cell(int row, int col) {
    return cells_[static_cast<std::size_t>((row - 1) * cols_ + col - 1)];
  }

  void error(std::string what) { errors_.push_back(std::move(what)); }

  VtCell erased() const { return VtCell{U' ', -1, backgroundErase_ ? bg_ : -1, false}; }

  void lineFeed() {
    pendingWrap_ = false;
    if (row_ < rows_) {
      ++row_;
      return;
    }
    ++scrolls_;
    for (int r = 1; r < rows_; ++r) {
      for (int c = 1; c <= cols_; ++c) cell(r, c) = cell(r + 1, c);
    }
    for (int c = 1; c <= cols_; ++c) cell(rows_, c) = erased();
  }

  void put(char32_t ch) {
    if (pendingWrap_) {
      // Autowrap: a character after the last column goes to the next row.
      ++wraps_;
      col_ = 1;
      lineFeed();
    }
    cell(row_, col_) = VtCell{ch, fg_, bg_, blink_, bold_, reverse_};
    if (col_ == cols_) {
      pendingWrap_ = true;
    } else {
      ++col_;
    }
  }

  void feedByte(unsigned char b) {
    switch (state_) {
      case State::ground:
        ground(b);
        return;
      case State::escape:
        if (b == '[') {
          state_ = State::csi;
          params_.clear();
        } else {
          error("ESC followed by " + std::to_string(b));
          state_ = State::ground;
        }
        return;
      case State::csi:
        if ((b >= '0' && b <= '9') || b == ';' || b == '?') {
          params_ += static_cast<char>(b);
        } else if (b >= 0x40 && b <= 0x7e) {
          state_ = State::ground;
          csi(static_cast<char>(b));
        } else {
          error("bad byte in CSI: " + std::to_string(b));
          state_ = State::ground;
        }
        return;
      case State::utf8:
        if ((b & 0xC0) != 0x80) {
          error("bad UTF-8 continuation");
          state_ = State::ground;
          ground(b);
          return;
        }
        point_ = (point_ << 6) | (b & 0x3F);
        if (--utf8Left_ == 0) {
          state_ = State::ground;
          if (point_ < 0xA0) error("UTF-8 control or overlong character");
          put(point_);
        }
        return;
    }
  }

  void ground(unsigned char b) {
    if (b == 0x1b) {
      state_ = State::escape;
    } else if (b == '\r') {
      col_ = 1;
      pendingWrap_ = false;
    } else if (b == '\n') {
      lineFeed();
    } else if (b < 0x20 || b == 0x7f) {
      error("control byte " + std::to_string(b));
    } else if (b < 0x80) {
      put(b);
    } else if ((b & 0xE0) == 0xC0) {
      start(b & 0x1F, 1);
    } else if ((b & 0xF0) == 0xE0) {
      start(b & 0x0F, 2);
    } else if ((b & 0xF8) == 0xF0) {
      start(b & 0x07, 3);
    } else {
      error("bad UTF-8 lead byte");
    }
  }

  void start(unsigned bits, int left) {
    point_ = bits;
    utf8Left_ = left;
    state_ = State::utf8;
  }

  // The numeric parameters; an empty one is -1.
  std::vector<int> numbers(std::string_view text) const {
    std::vector<int> out;
    int value = -1;
    for (const char c : text) {
      if (c == ';') {
        out.push_back(value);
        value = -1;
      } else {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      }
    }
    out.push_back(value);
    return out;
  }

  static int orDefault(const std::vector<int>& p, std::size_t i, int fallback) {
    return i < p.size() && p[i] > 0 ? p[i] : fallback;
  }

  void csi(char final) {
    if (!params_.empty() && params_[0] == '?') {
      const std::string mode = params_.substr(1);
      if (mode == "25" && (final == 'h' || final == 'l')) {
        if (lacks_.cursorVisibility) error(std::string("DECTCEM ") + final + " is not listed");
        cursorVisible_ = final == 'h';
      } else if (mode == "1049" && (final == 'h' || final == 'l')) {
        switchScreen(final == 'h');
      } else if (mode == "47" || mode == "1047") {
        error("alternate screen without saving the cursor: " + params_ + final);
      } else {
        error("unknown private mode " + params_ + final);
      }
      return;
    }
    const std::vector<int> p = numbers(params_);
    const int n = orDefault(p, 0, 1);
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::min(orDefault(p, 0, 1), rows_);
        col_ = std::min(orDefault(p, 1, 1), cols_);
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
        if (lacks_.relativeMoves) error(std::string("relative move ") + final + " is not listed");
        move(final, n);
        break;
      case 'J':
        if (p[0] == 2) {
          if (lacks_.eraseDisplay) error("ED 2 is not listed");
          for (VtCell& c : cells_) c = erased();
        } else if (p[0] <= 0) {
          if (lacks_.eraseBelow) error("ED 0 is not listed");
          for (int c = col_; c <= cols_; ++c) cell(row_, c) = erased();
          for (int r = row_ + 1; r <= rows_; ++r) {
            for (int c = 1; c <= cols_; ++c) cell(r, c) = erased();
          }
        } else {
          error("only ED 0 and ED 2 are expected");
        }
        break;
      case 'K':
        if (lacks_.eraseRowEnd) error("EL is not listed");
        if (p[0] > 0) error("only EL 0 is expected");
        for (int c = col_; c <= cols_; ++c) cell(row_, c) = erased();
        break;
      case 'X':
        if (lacks_.eraseCharacters) error("ECH is not listed");
        for (int c = col_; c < col_ + n && c <= cols_; ++c) cell(row_, c) = erased();
        break;
      case 'm':
        for (const int v : p) sgr(v < 0 ? 0 : v);
        break;
      case 't':
        windowOperation(p);
        break;
      default:
        error(std::string("unknown CSI final ") + final);
        break;
    }
    pendingWrap_ = false;
  }

  // Mode 1049 as xterm has it: set, the cursor saved and the alternate
  // screen taken, erased; reset, the normal screen back with its cursor.
  void switchScreen(bool toAlternate) {
    if (toAlternate == onAlternate_) {
      error(toAlternate ? "the alternate screen taken twice" : "the alternate screen left twice");
      return;
    }
    onAlternate_ = toAlternate;
    alternateScreen_ = alternateScreen_ || toAlternate;
    std::swap(cells_, otherCells_);
    if (toAlternate) {
      savedRow_ = row_;
      savedCol_ = col_;
      cells_.assign(static_cast<std::size_t>(rows_ * cols_), erased());
    } else {
      row_ = savedRow_;
      col_ = savedCol_;
    }
  }

  void windowOperation(const std::vector<int>& p) {
    if (p.size() == 3 && p[0] == 8 && p[1] > 0 && p[2] > 0) {
      sizeRequests_.emplace_back(p[1], p[2]);
    } else {
      error("unexpected window operation " + params_ + "t");
    }
  }

  void move(char final, int n) {
    if (final == 'A') row_ = std::max(1, row_ - n);
    if (final == 'B') row_ = std::min(rows_, row_ + n);
    if (final == 'C') col_ = std::min(cols_, col_ + n);
    if (final == 'D') col_ = std::max(1, col_ - n);
  }

  void sgr(int v) {
    sgrValues_.push_back(v);
    if (lacks_.colors && ((v >= 30 && v <= 47) || (v >= 90 && v <= 97))) {
      error("colour SGR " + std::to_string(v) + " on a terminal without colour");
    }
    if (v == 0) {
      fg_ = bg_ = -1;
      blink_ = bold_ = reverse_ = false;
    } else if (v == 1) {
      bold_ = true;
    } else if (v == 5) {
      blink_ = true;
    } else if (v == 7) {
      reverse_ = true;
    } else if (v >= 30 && v <= 37) {
      fg_ = v - 30;
    } else if (v >= 90 && v <= 97) {
      fg_ = v - 90 + 8;
    } else if (v >= 40 && v <= 47) {
      bg_ = v - 40;
    } else {
      error("unexpected SGR " + std::to_string(v));
    }
  }

  int rows_;
  int cols_;
  bool backgroundErase_;
  VtLacks lacks_;
  std::vector<VtCell> cells_;
  int row_ = 1;
  int col_ = 1;
  bool pendingWrap_ = false;
  bool cursorVisible_ = true;
  bool alternateScreen_ = false;
  bool onAlternate_ = false;
  std::vector<VtCell> otherCells_;  // the screen not shown
  int savedRow_ = 1;
  int savedCol_ = 1;
  std::vector<std::pair<int, int>> sizeRequests_;
  int fg_ = -1;
  int bg_ = -1;
  bool blink_ = false;
  bool bold_ = false;
  bool reverse_ = false;
  int scrolls_ = 0;
  int wraps_ = 0;
  State state_ = State::ground;
  std::string params_;
  char32_t point_ = 0;
  int utf8Left_ = 0;
  std::vector<int> sgrValues_;
  std::vector<std::string> errors_;
};

}  // namespace kl::test
