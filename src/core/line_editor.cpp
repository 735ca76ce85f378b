/*
 * Applies one key at a time to the line. press sorts the key by its code, or by its scan when the
 * code is 0, and passes characters to put, which alone enforces the limit. Both keep the cursor
 * between 0 and the text's length, which the erasing and overwriting rely on.
 */
#include "core/line_editor.h"

namespace kl {
namespace {

constexpr std::uint8_t kEnter = 13, kBackspace = 8, kEscape = 27, kTab = 9;
constexpr std::size_t kTabStop = 8;

}  // namespace

bool LineEditor::put(char c) {
  // Overwriting at the end adds, as inserting does.
  if (inserting_ || cursor_ == text_.size()) {
    // Only growth is checked: overwriting inside a full line still works.
    if (text_.size() >= limit_) return false;
    text_.insert(cursor_, 1, c);
  } else {
    text_[cursor_] = c;
  }
  ++cursor_;
  return true;
}

LineEditor::Result LineEditor::press(Key key) {
  bool taken = true;
  if (key.code == kEnter) return Result::entered;
  if (key.code == 0) {
    switch (key.scan) {
      case scan::kLeft:
        taken = cursor_ > 0;
        if (taken) --cursor_;
        break;
      case scan::kRight:
        taken = cursor_ < text_.size();
        if (taken) ++cursor_;
        break;
      case scan::kDelete:
        taken = cursor_ < text_.size();
        if (taken) text_.erase(cursor_, 1);
        break;
      case scan::kInsert:
        inserting_ = !inserting_;
        break;
      case scan::kEnd:
        cursor_ = text_.size();
        break;
      case scan::kCtrlEnd:
        text_.erase(cursor_);
        break;
      default:
        taken = false;
    }
  } else if (key.code == kBackspace) {
    taken = cursor_ > 0;
    if (taken) text_.erase(--cursor_, 1);
  } else if (key.code == kEscape) {
    text_.clear();
    cursor_ = 0;
  } else if (key.code == kTab) {
    // Blanks up to the next tab stop; those that fit stay when the limit
    // cuts the run short.
    do {
      // From cursor 3 this puts five blanks, up to 8; from 8 it puts eight. A run cut short
      // returns refused although the text has changed.
      taken = put(' ');
    } while (taken && cursor_ % kTabStop != 0);
  } else {
    taken = put(static_cast<char>(key.code));
  }
  return taken ? Result::edited : Result::refused;
}

}  // namespace kl
