/*
 * Drives a Console against an in-memory platform and checks what a user or a file would end up
 * with: grid cells, colours, cursor position, sounds, elapsed time and bytes on disk. Tests queue
 * keys or set the clock on the platform first, then call the console, then read back the grid or
 * the platform's records of sleeps, tones and key waits. Keys have to be queued before a line is
 * read, and an entry needs its closing Enter. Rows and columns count from 1 on a screen of 25 by
 * 80.
 */
#include "core/console.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/control.h"
#include "support/headless/headless_platform.h"
#include "support/keys_one_by_one.h"
#include "support/screen_text.h"

namespace kl {
namespace {

using test::colorAt;
using test::rowText;
using test::textAt;

// GoogleTest builds a new fixture for each test, so cursor, colours, random state and recorded
// tones start fresh. Loops inside one test do share them, which is why those loops set the cursor
// again on each pass.
class ConsoleTest : public ::testing::Test {
 protected:
  HeadlessPlatform platform;
  // Has to stay below platform: members are built in declaration order and destroyed in reverse,
  // so the platform exists before the console is given it and outlives it.
  Console con{platform};

  std::string row(int r) { return rowText(con.grid(), r); }
  std::string text(int r, int c, int n) { return textAt(con.grid(), r, c, n); }

  std::string readFileBytes(const std::string& name) {
    // Binary mode keeps carriage returns and the 0x1A end byte exactly as stored; text mode on
    // Windows would alter them. A file that can't be opened yields an empty string.
    std::ifstream in(platform.filePath(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void writeFileBytes(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the console opens the file. Earlier content is replaced.
    std::ofstream(platform.filePath(name), std::ios::binary) << bytes;
  }
};

TEST_F(ConsoleTest, PlainItemMovesToNextRowWhenWiderThanTheRest) {
  con.setCursor(3, 75);
  con.printText("ABCDEF");  // 6 > 6 columns left? 75..80 is 6: fits
  EXPECT_EQ(text(3, 75, 6), "ABCDEF");
  EXPECT_EQ(con.cursorRow(), 4);
  EXPECT_EQ(con.cursorCol(), 1);

  con.setCursor(5, 76);
  con.printText("ABCDEF");  // 6 > 5: starts on the next row
  EXPECT_EQ(text(5, 76, 5), "     ");
  EXPECT_EQ(text(6, 1, 6), "ABCDEF");

  // From column 1 an item is never moved; it wraps after column 80.
  con.setCursor(7, 1);
  con.printText(std::string(85, 'x'));
  // 80 of the 85 characters fill row 7 and 5 land on row 8; the sixth cell must still be blank.
  EXPECT_EQ(text(8, 1, 6), "xxxxx ");
}

// Same kind of overflow as a plain item, but split in place: three columns are left from 78, so
// ABC stays and DE continues on the next row.
TEST_F(ConsoleTest, PictureFieldsAreNeverMoved) {
  con.setCursor(5, 78);
  con.printFieldText("ABCDE");
  EXPECT_EQ(text(5, 78, 3), "ABC");
  EXPECT_EQ(text(6, 1, 2), "DE");
}

TEST_F(ConsoleTest, EightyCharactersWithEndLineGoTwoRowsDown) {
  con.setCursor(2, 1);
  // The 80th character already wraps the cursor to row 3, and the end of line then moves it on to
  // row 4, leaving row 3 empty.
  con.printText(std::string(80, '-'), true);
  EXPECT_EQ(con.cursorRow(), 4);
  EXPECT_EQ(con.cursorCol(), 1);
}

TEST_F(ConsoleTest, ScrollingMovesRowsOneToTwentyFourAndKeepsRowTwentyFive) {
  con.setCursor(1, 1);
  con.printText("top");
  con.setCursor(24, 1);
  con.printText("row24");
  con.setCursor(25, 1);
  con.printText("row25");
  // Set before the scroll so that the row it uncovers can be told apart: the new row 24 must take
  // the current colours, 7 on 4.
  con.setColor(7, 4);
  con.setCursor(24, 1);
  con.printText("", true);  // next row from 24 scrolls
  EXPECT_EQ(text(1, 1, 3), "   ");
  EXPECT_EQ(text(23, 1, 5), "row24");
  EXPECT_EQ(text(25, 1, 5), "row25");
  EXPECT_EQ(colorAt(con.grid(), 24, 1), "7/4");
  EXPECT_EQ(con.cursorRow(), 24);
  con.setCursor(25, 80);
  con.printText("Z");  // past column 80 of row 25: scrolls, cursor on row 24
  EXPECT_EQ(con.cursorRow(), 24);
  EXPECT_EQ(text(25, 80, 1), "Z");
}

TEST_F(ConsoleTest, ColoursBlinkAndBackgroundsFold) {
  struct Case {
    int fg, bg;
    const char* shown;
  };
  // Foreground 16 to 31 means blink plus the colour less 16, so 23 shows as blinking 7.
  // Backgrounds 8 to 15 fold onto 0 to 7, so 12 shows as 4 and 15 as 7.
  for (Case c : {Case{7, 0, "7/0"}, Case{23, 0, "7/0 blink"}, Case{16, 0, "0/0 blink"},
                 Case{14, 12, "14/4"}, Case{31, 15, "15/7 blink"}}) {
    con.setColor(c.fg, c.bg);
    con.setCursor(1, 1);
    con.printText("x");
    EXPECT_EQ(colorAt(con.grid(), 1, 1), c.shown) << c.fg << " " << c.bg;
  }
  // One number keeps the background.
  con.setColor(2, 4);
  con.setColor(15);
  con.setCursor(1, 1);
  con.printText("x");
  EXPECT_EQ(colorAt(con.grid(), 1, 1), "15/4");
}

TEST_F(ConsoleTest, OutOfRangeArgumentsAreIllegalFunctionCalls) {
  // Returns the failure's message, or "none" when nothing was thrown, so a call wrongly accepted
  // shows up as a plain mismatch.
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const Failure& e) {
      return e.message;
    }
    return std::string("none");
  };
  EXPECT_EQ(message([&] { con.setCursor(26, 1); }), "Illegal function call");
  EXPECT_EQ(message([&] { con.setCursor(1, 81); }), "Illegal function call");
  EXPECT_EQ(message([&] { con.setColor(32); }), "Illegal function call");
  EXPECT_EQ(message([&] { con.setColor(1, 16); }), "Illegal function call");
  EXPECT_EQ(message([&] { con.tone(36, 1); }), "Illegal function call");
}

TEST_F(ConsoleTest, RandomFollowsTheGeneratorFromItsFixedSeed) {
  con.seedRandom(0);
  const float expected[] = {0.1677659f, 0.1780800f, 0.5438050f, 0.4441276f};
  // The expected values are rounded to seven decimals, so the tolerance is half a unit in the last
  // one.
  for (float e : expected) EXPECT_NEAR(con.random(), e, 5e-8);
}

TEST_F(ConsoleTest, SeedKeepsLowBitsOfTheState) {
  con.seedRandom(0);
  float first = con.random();  // state now 2814644: low byte 0xB4
  // Seeding replaces only the upper bits. The low byte 0xB4 left by the draw survives, so the same
  // seed now starts a different sequence.
  con.seedRandom(0);
  // State 0xB4 and the next draw follows from it.
  std::uint32_t x = 0xB4;
  // One generator step, kept to 24 bits: 214013 * 180 + 1744579 = 40266919, which masks to
  // 6712487, about 0.4001 after the division. A float holds any 24-bit integer exactly, so the
  // comparison can be for equality.
  x = (214013u * x + 1744579u) & 0xFFFFFFu;
  EXPECT_EQ(con.random(), static_cast<float>(x) / 16777216.0f);
  EXPECT_NE(first, 0);
}

TEST_F(ConsoleTest, AnotherChanceSourceTakesEveryDrawAndSeed) {
  struct Fixed final : ChanceSource {
    int seeded = -1;
    float draw() override { return 0.25f; }
    void seed(int seed) override { seeded = seed; }
  } fixed;
  con.useChance(fixed);
  con.seedRandom(9);
  EXPECT_EQ(con.random(), 0.25f);
  EXPECT_EQ(fixed.seeded, 9);
}

TEST_F(ConsoleTest, ClockRoundsToTheNearestSecond) {
  struct Case {
    int h, m, s, ms;
    const char* text;
  };
  // The half second is the boundary: 499 ms stays and 500 ms rounds up, carrying into the minutes.
  // Rounding up from 23:59:59 wraps to midnight and never shows 24:00:00.
  for (Case c : {Case{9, 5, 59, 0, "09:05:59"}, Case{9, 5, 59, 499, "09:05:59"},
                 Case{9, 5, 59, 500, "09:06:00"}, Case{23, 59, 59, 600, "00:00:00"},
                 Case{0, 0, 0, 0, "00:00:00"}}) {
    platform.setClock(c.h, c.m, c.s, c.ms);
    EXPECT_EQ(con.clockText(), c.text);
    EXPECT_EQ(con.clockText(), c.text);  // the same second twice
  }
}

TEST_F(ConsoleTest, PausesKeepTheirProportionsAndTonesQueue) {
  con.pauseLong();
  con.pauseMedium();
  con.pauseShort();
  con.pauseBrief();
  ASSERT_EQ(platform.sleeps().size(), 4u);
  auto us = [&](int i) { return static_cast<double>(platform.sleeps()[i].count()); };
  EXPECT_NEAR(us(0) / 1e6, 3.0, 0.01);
  // Each pause is compared with the brief one, so the ratios hold whatever the overall scale; the
  // long pause alone is tied to about 3 seconds. That puts the brief one near 42 ms, as 14204 /
  // 201 is about 70.7.
  EXPECT_NEAR(us(0) / us(3), 14204.0 / 201.0, 0.01);
  EXPECT_NEAR(us(1) / us(3), 6203.0 / 201.0, 0.01);
  EXPECT_NEAR(us(2) / us(3), 2202.0 / 201.0, 0.01);

  auto before = platform.now();
  con.tone(1000, 0.1f);
  con.tone(500, 0.1f);
  ASSERT_EQ(platform.tones().size(), 2u);
  // Durations are in ticks of 1/18.2 s, so 0.1 tick is 1/182 s, or 5494.5 microseconds rounded up.
  EXPECT_EQ(platform.tones()[0].duration.count(), 5495);  // 1/182 s
  EXPECT_EQ(platform.tones()[0].start, before);
  // The second tone starts exactly where the first ends, so neither overlaps nor cuts off the
  // other.
  EXPECT_EQ(platform.tones()[1].start, before + platform.tones()[0].duration);
}

TEST_F(ConsoleTest, ReadKeyDoesNotWaitAndGivesExtendedKeysAsTwoCharacters) {
  EXPECT_EQ(con.readKey(), "");
  platform.type("a");
  platform.pushExtended(scan::kUp);
  EXPECT_EQ(con.readKey(), "a");
  // An extended key arrives as a zero character followed by its scan code. The list form is needed
  // because a string literal would end at the zero.
  EXPECT_EQ(con.readKey(), std::string({'\0', 'H'}));
  platform.pushExtended(scan::kUp);
  // Unlike readKey, waitKey gives just the leading zero character for an extended key.
  EXPECT_EQ(con.waitKey(), std::string(1, '\0'));
}

TEST_F(ConsoleTest, TimedKeyWaitTakesAWaitingKeyAtOnceOrRunsItsWholeLimit) {
  using std::chrono::microseconds;
  con.setCursor(1, 1);
  con.printText("X");
  const int shows = platform.shows();
  EXPECT_EQ(con.readKeyWithin(microseconds(250'000)), "");
  EXPECT_GT(platform.shows(), shows) << "the grid is shown before the wait";
  // The simulated clock starts at zero and moves by the full limit when no key comes.
  EXPECT_EQ(platform.now(), microseconds(250'000));

  platform.type("a");
  platform.pushExtended(scan::kUp);
  EXPECT_EQ(con.readKeyWithin(microseconds(1'000'000)), "a");
  EXPECT_EQ(con.readKeyWithin(microseconds(1'000'000)), std::string({'\0', 'H'}));
  EXPECT_EQ(platform.now(), microseconds(250'000)) << "a waiting key costs no time";

  ASSERT_EQ(platform.keyWaits().size(), 3u);
  EXPECT_FALSE(platform.keyWaits()[0].gotKey);
  EXPECT_EQ(platform.keyWaits()[0].limit, microseconds(250'000));
  EXPECT_TRUE(platform.keyWaits()[1].gotKey);
  EXPECT_EQ(platform.keyWaits()[2].start, microseconds(250'000));
}

// ------------------------------------------------------------ readLine

struct EditCase {
  const char* name;
  std::vector<Key> keys;  // ends with Enter
  const char* text;
};

Key k(char c) {
  // The cast keeps characters above 127 from becoming negative where char is signed. The second
  // field, the scan code, is 0 for ordinary keys.
  return Key{static_cast<std::uint8_t>(c), 0};
}
Key x(std::uint8_t scanCode) {
  return Key{0, scanCode};
}

TEST_F(ConsoleTest, LineEditorKeys) {
  // Editing starts in insert mode, so typing b in front of c gives abc; the Insert key switches to
  // overwriting, so z replaces b. Tab pads to the next stop of eight: a plus seven spaces, then b
  // as the ninth character.
  const std::vector<EditCase> cases{
      {"plain", {k('a'), k('b'), k('\r')}, "ab"},
      {"backspace", {k('a'), k('b'), k(8), k('c'), k('\r')}, "ac"},
      {"left insert", {k('a'), k('c'), x(scan::kLeft), k('b'), k('\r')}, "abc"},
      {"overwrite", {k('a'), k('b'), x(scan::kLeft), x(scan::kInsert), k('z'), k('\r')}, "az"},
      {"delete", {k('a'), k('b'), x(scan::kLeft), x(scan::kDelete), k('\r')}, "a"},
      {"escape clears", {k('a'), k('b'), k(27), k('c'), k('\r')}, "c"},
      {"end", {k('a'), x(scan::kLeft), x(scan::kEnd), k('b'), k('\r')}, "ab"},
      {"ctrl end erases",
       {k('a'), k('b'), k('c'), x(scan::kLeft), x(scan::kLeft), x(scan::kCtrlEnd), k('\r')},
       "a"},
      {"tab to eight", {k('a'), k(9), k('b'), k('\r')}, "a       b"},
      {"right past end beeps", {k('a'), x(scan::kRight), k('\r')}, "a"},
      {"control glyph kept", {k(1), k('\r')}, "\x01"},
  };
  for (const EditCase& c : cases) {
    for (Key key : c.keys) platform.pushKey(key);
    con.setCursor(10, 1);
    EXPECT_EQ(con.readLine("", false, true, LineKind::text).text, c.text) << c.name;
    // A leftover key would be read by the next case, since all cases share one queue.
    EXPECT_EQ(platform.keysLeft(), 0u) << c.name;
  }
}

TEST_F(ConsoleTest, LineEditorShowsTheEntryAndBeepsOnMeaninglessKeys) {
  platform.type("hello");
  platform.pushExtended(scan::kLeft);
  platform.pushExtended(scan::kLeft);
  // Two Lefts put the cursor on the second l of hello, so backspace removes the first one. The
  // rest closes up, and the cell it vacates must be blank again.
  platform.pushKey(k(8));
  platform.pushExtended(scan::kUp);
  platform.type("\r");
  con.setCursor(12, 5);
  EXPECT_EQ(con.readLine("", true, false, LineKind::text).text, "helo");
  EXPECT_EQ(text(12, 5, 8), "? helo  ");
  EXPECT_EQ(con.cursorRow(), 13);
  EXPECT_EQ(con.cursorCol(), 1);
  ASSERT_EQ(platform.tones().size(), 2u);  // Up: 1000 Hz then 500 Hz, one tick each
  EXPECT_EQ(platform.tones()[0].hertz, 1000);
  EXPECT_EQ(platform.tones()[1].hertz, 500);
  EXPECT_EQ(platform.tones()[0].duration.count(), 54945);
}

// Keys past the limit are refused with a beep each as they are typed; a
// paste of them sounds one, so that a long paste holds up no key behind it.
TEST(LineLimit, LineHoldsAtMost255CharactersAndAPasteBeyondBeepsOnce) {
  struct Case {
    const char* what;
    std::size_t typed;
    bool oneByOne;
    std::size_t tones;
  };
  // Of 260 characters 255 fit and 5 are refused, giving five beeps of two tones when typed singly.
  // A paste gives one beep whether 5 or 4745 are refused.
  for (const Case& c : {Case{"typed", 260, true, 10}, Case{"pasted", 260, false, 2},
                        Case{"long paste", 5000, false, 2}}) {
    SCOPED_TRACE(c.what);
    test::KeysOneByOne typist;
    HeadlessPlatform paste;
    // Each case gets its own platforms because tones accumulate. The reference picks how the keys
    // are delivered, and the console is bound to that choice.
    HeadlessPlatform& platform = c.oneByOne ? typist : paste;
    Console con{platform};
    platform.type(std::string(c.typed, 'q') + "\r");
    con.setCursor(1, 1);
    EXPECT_EQ(con.readLine("", false, false, LineKind::text).text, std::string(255, 'q'));
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_EQ(platform.tones().size(), c.tones);  // two a beep
  }
}

TEST_F(ConsoleTest, TextLinesParseLikeTypedAnswers) {
  struct Case {
    const char* typed;
    const char* value;
  };
  // Blanks around an unquoted answer are dropped, quotes protect a comma, and a missing closing
  // quote is accepted with the text running to the end of the line.
  for (Case c :
       {Case{"  Y  ", "Y"}, Case{"\"a, b\"", "a, b"}, Case{"", ""}, Case{"\"open", "open"}}) {
    platform.type(std::string(c.typed) + "\r");
    con.setCursor(5, 1);
    EXPECT_EQ(con.readTextLine(), c.value) << c.typed;
  }
}

TEST_F(ConsoleTest, RestOfLineNotBlankAsksAgain) {
  // Reading stops at the comma after 1, and the remaining ",000" is not blank, so the whole entry
  // is refused and asked for again.
  platform.type("1,000\r7\r");
  con.setCursor(5, 1);
  EXPECT_EQ(con.readNumberLine(), 7);
  EXPECT_EQ(text(5, 1, 7), "? 1,000");
  EXPECT_EQ(text(6, 1, 16), "?Redo from start");
  EXPECT_EQ(text(7, 1, 3), "? 7");

  // Refused twice: once for text after a comma, once for text after a closing quote. Each refusal
  // takes a row for the entry and one for the message, hence rows 11 and 13.
  platform.type("a,b\r\"x\" y\rok\r");
  con.setCursor(10, 1);
  EXPECT_EQ(con.readTextLine(), "ok");
  EXPECT_EQ(text(11, 1, 16), "?Redo from start");
  EXPECT_EQ(text(13, 1, 16), "?Redo from start");
}

TEST_F(ConsoleTest, TypedNumberTooLargeGivesOverflowAndAsksAgain) {
  // 1E39 is beyond single precision. The second Enter answers the repeated question with an empty
  // line, which reads as 0.
  platform.type("1E39\r\r");
  con.setCursor(5, 1);
  EXPECT_EQ(con.readNumberLine(), 0);
  EXPECT_EQ(text(6, 1, 8), "Overflow");
  EXPECT_EQ(text(7, 1, 16), "?Redo from start");
}

TEST_F(ConsoleTest, EmptyNumberLineIsZero) {
  platform.type("\r");
  con.setCursor(5, 1);
  EXPECT_EQ(con.readNumberLine(), 0);
}

// ------------------------------------------------------------ files

TEST_F(ConsoleTest, OutputFileEndsWithTheEndOfFileByte) {
  con.openFile("NAM$.DAT", "O");
  con.writeFileLine("1,2");
  // Closing comes before the check because the file must be complete, with its final 0x1A, when it
  // is read back.
  con.closeFile();
  EXPECT_EQ(readFileBytes("NAM$.DAT"), "1,2\r\n\x1a");
}

TEST_F(ConsoleTest, AppendWritesOverTheEndOfFileByteAndFindsAnyCase) {
  writeFileBytes("nam$.dat", "1,2\r\n\x1a");
  con.openFile("NAM$.DAT", "a");
  con.writeFileLine("3");
  con.closeFile();
  // Reading by the lower-case name proves that the existing file was extended and no second one
  // created. The new line starts where the old 0x1A stood, leaving one end byte at the very end.
  EXPECT_EQ(readFileBytes("nam$.dat"), "1,2\r\n3\r\n\x1a");
  con.openFile("nAM$.DAT", "I");
  EXPECT_EQ(con.readFileNumber(), 1);
  EXPECT_EQ(con.readFileNumber(), 2);
  // Numbers are taken one at a time across commas and line ends alike; the end byte after 3 counts
  // as the end of input for the next read.
  EXPECT_EQ(con.readFileNumber(), 3);
  try {
    con.readFileNumber();
    // Reached only if the call did not throw, so a missing failure can't pass unnoticed.
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.message, "Input past end");
  }
}

TEST_F(ConsoleTest, MissingFileForInputIsFileNotFound) {
  try {
    con.openFile("NAM$.DAT", "I");
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.message, "File not found");
  }
}

TEST_F(ConsoleTest, FileChecksFindDamageWithoutTouchingTheFile) {
  EXPECT_FALSE(con.checkFileNumbers("NAM$.DAT", 3).exists);
  struct Case {
    const char* bytes;
    bool ok;
  };
  // Numbers are counted over the whole file, not per line, and the end byte may be absent. Too few
  // or an unreadable one is a problem; a fourth is ignored and only the three asked for are
  // returned.
  for (Case c :
       {Case{"1,2,3\r\n\x1a", true}, Case{"1,2\r\n\x1a", false}, Case{"1,x,3\r\n\x1a", false},
        Case{"1,2\r\n3,4\x1a", true}, Case{"1,2,3,4", true}}) {
    writeFileBytes("NAM$.DAT", c.bytes);
    Console::FileCheck check = con.checkFileNumbers("NAM$.DAT", 3);
    EXPECT_TRUE(check.exists);
    EXPECT_EQ(check.problem.empty(), c.ok) << c.bytes;
    if (c.ok) {
      EXPECT_EQ(check.numbers, (std::vector<float>{1, 2, 3}));
    } else {
      EXPECT_NE(check.problem.find("NAM$.DAT"), std::string::npos);
    }
    EXPECT_EQ(readFileBytes("NAM$.DAT"), c.bytes);
  }
}

TEST_F(ConsoleTest, FailureMessageGoesOnANewRow) {
  con.setCursor(4, 10);
  con.printText("abc");
  // The cursor stands at column 13 after abc, so the message has to move to row 5 first instead of
  // running on behind the text.
  con.writeFailure("Disk full");
  EXPECT_EQ(text(5, 1, 9), "Disk full");
}

}  // namespace
}  // namespace kl
