#pragma once
// A typed line as the keys edit it: a pure piece that takes one key at a time
// and keeps the line's text, its cursor and the insert mode. The console
// shows the state and sounds the beep for a refused key.
#include <cstddef>
#include <string>

#include "core/platform.h"

namespace kl {

class LineEditor {
 public:
  // The longest line the editor takes.
  static constexpr std::size_t kLimit = 255;

  // A line of at most `limit` characters (and never more than kLimit).
  explicit LineEditor(std::size_t limit = kLimit) : limit_(limit < kLimit ? limit : kLimit) {}

  // What one key did.
  enum class Result {
    edited,   // taken (a key that changes nothing, as Escape on an empty line, too)
    refused,  // a key with no meaning here, or a character beyond the limit
    entered,  // Enter: the line is complete, and the key changed nothing
  };

  Result press(Key key);

  const std::string& text() const { return text_; }
  // The cursor's place in the text, 0 to its length.
  std::size_t cursor() const { return cursor_; }
  bool inserting() const { return inserting_; }

 private:
  // A character at the cursor; false, with nothing changed, beyond the limit.
  bool put(char c);

  std::size_t limit_;
  std::string text_;
  std::size_t cursor_ = 0;
  bool inserting_ = true;
};

}  // namespace kl
