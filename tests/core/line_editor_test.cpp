/*
 * Drives a line editor one key at a time and checks the text, the cursor and the result of the
 * key. The result is edited, refused or entered. Most tests start a fresh editor, bring it to a
 * state with a few keys, then press the key under test. The last two fill the line to its limit,
 * where the insert mode decides whether another character is taken.
 */
#include "core/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kl {
namespace {

using Result = LineEditor::Result;

// An ordinary key carries its character code and scan code 0. Backspace, tab and escape are also
// made this way, as 8, 9 and 27.
Key k(char c) {
  return Key{static_cast<std::uint8_t>(c), 0};
}
// An extended key is the reverse: character 0, and the scan code tells which key it is.
Key x(std::uint8_t scanCode) {
  return Key{0, scanCode};
}

// The results of a run of keys, pressed into one editor.
std::vector<Result> press(LineEditor& editor, const std::vector<Key>& keys) {
  std::vector<Result> results;
  for (Key key : keys) results.push_back(editor.press(key));
  return results;
}

TEST(LineEditorTest, KeysEditTheTextAtTheCursor) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string text;
    std::size_t cursor;
  };
  // Tab stops lie 8 columns apart: after one character a tab adds 7 blanks, and on a stop it adds
  // a full 8.
  const std::vector<Case> cases{
      {"typed", {k('a'), k('b')}, "ab", 2},
      {"backspace", {k('a'), k('b'), k(8)}, "a", 1},
      {"left and insert", {k('a'), k('c'), x(scan::kLeft), k('b')}, "abc", 2},
      {"insert key overwrites",
       {k('a'), k('b'), x(scan::kLeft), x(scan::kInsert), k('z')},
       "az",
       2},
      {"overwrite at the end adds", {x(scan::kInsert), k('a'), k('b')}, "ab", 2},
      {"delete under the cursor", {k('a'), k('b'), x(scan::kLeft), x(scan::kDelete)}, "a", 1},
      {"escape clears", {k('a'), k('b'), k(27)}, "", 0},
      {"end", {k('a'), k('b'), x(scan::kLeft), x(scan::kLeft), x(scan::kEnd)}, "ab", 2},
      {"ctrl end erases to the end",
       {k('a'), k('b'), k('c'), x(scan::kLeft), x(scan::kLeft), x(scan::kCtrlEnd)},
       "a",
       1},
      {"tab to the next stop", {k('a'), k(9)}, "a       ", 8},
      {"tab on a stop", {k(9), k(9)}, std::string(16, ' '), 16},
      {"control characters are text", {k(1), k(7)}, "\x01\x07", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    // Moving the cursor or toggling the insert mode also counts as edited, even though the text
    // stays the same.
    for (Result r : press(editor, c.keys)) EXPECT_EQ(r, Result::edited);
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.cursor(), c.cursor);
  }
}

TEST(LineEditorTest, KeysWithNoMeaningAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    std::vector<Key> before;
    Key refused;
  };
  const std::vector<Case> cases{
      {"up", {k('a')}, x(scan::kUp)},
      {"down", {k('a')}, x(scan::kDown)},
      {"home", {k('a')}, x(scan::kHome)},
      {"a function key", {k('a')}, x(scan::kF1)},
      {"left at the start", {k('a'), x(scan::kLeft)}, x(scan::kLeft)},
      {"right at the end", {k('a')}, x(scan::kRight)},
      {"backspace at the start", {k('a'), x(scan::kLeft)}, k(8)},
      {"delete at the end", {k('a')}, x(scan::kDelete)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    press(editor, c.before);
    // The state is copied before the key, so the comparison is with the old text.
    const std::string text = editor.text();
    const std::size_t cursor = editor.cursor();
    EXPECT_EQ(editor.press(c.refused), Result::refused);
    EXPECT_EQ(editor.text(), text);
    EXPECT_EQ(editor.cursor(), cursor);
  }
}

TEST(LineEditorTest, EnterEndsTheLineAndChangesNothing) {
  LineEditor editor;
  press(editor, {k('a'), k('b'), x(scan::kLeft)});
  // Enter in the middle neither splits the line nor moves the cursor to its end.
  EXPECT_EQ(editor.press(k('\r')), Result::entered);
  EXPECT_EQ(editor.text(), "ab");
  EXPECT_EQ(editor.cursor(), 1u);
}

TEST(LineEditorTest, TheLineHoldsAtMostItsLimit) {
  LineEditor editor;
  for (std::size_t i = 0; i < LineEditor::kLimit; ++i)
    ASSERT_EQ(editor.press(k('q')), Result::edited);
  EXPECT_EQ(editor.press(k('q')), Result::refused);
  EXPECT_EQ(editor.text(), std::string(LineEditor::kLimit, 'q'));
  // Inserting before the end is refused too; overwriting still works.
  editor.press(x(scan::kLeft));
  EXPECT_EQ(editor.press(k('z')), Result::refused);
  // A new editor starts out inserting, so one press of the insert key switches to overwriting.
  editor.press(x(scan::kInsert));
  EXPECT_FALSE(editor.inserting());
  EXPECT_EQ(editor.press(k('z')), Result::edited);
  EXPECT_EQ(editor.text(), std::string(LineEditor::kLimit - 1, 'q') + "z");
}

TEST(LineEditorTest, ATabCutShortByTheLimitKeepsTheBlanksThatFit) {
  LineEditor editor;
  for (std::size_t i = 0; i < LineEditor::kLimit - 3; ++i) editor.press(k('q'));
  // 252 characters: the next stop is 256, one past the limit.
  EXPECT_EQ(editor.press(k(9)), Result::refused);
  // Refused does not mean unchanged here: the tab needs 4 blanks, the 3 that fit are kept, and the
  // cursor stops at the limit.
  EXPECT_EQ(editor.text(), std::string(LineEditor::kLimit - 3, 'q') + "   ");
  EXPECT_EQ(editor.cursor(), LineEditor::kLimit);
}

}  // namespace
}  // namespace kl
