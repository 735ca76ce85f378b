/*
 * Runs startUp against a headless platform with scripted keys and checks the screens, the name,
 * the answers and the new game's values. The keys are queued before the run, and each screen shown
 * is copied into a list, so the tests pick a screen by its place in that order. A run normally
 * stops when startUp asks for a key and none is left, which lets a test halt it at a chosen
 * question. Tests that need special keys or a platform of their own build that setup themselves
 * instead of going through the common helper.
 */
#include "flow/start_up.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/game_fixture.h"
#include "support/keys_one_by_one.h"

namespace kl {
namespace {

using test::GameFixture;
using test::Outcome;

// The story box spans columns 6 to 73, which is 68 cells, so a line is filled with blanks to that
// width before it is compared with a whole row of the box.
std::string padded(std::string text) {
  text.resize(68, ' ');
  return text;
}

class StartUpTest : public GameFixture {
 protected:
  // Holds copies, because the console goes on changing its grid after each show. Nothing empties
  // the list, so the fixed indexes 0, 1 and 2 hold for a test's first run only.
  std::vector<Grid> shown;

  // Plays start-up with the given keys after the title's Enter; the screens
  // shown are kept in order: credits (first pause), banner (second pause),
  // story (the Enter line), then one per key read.
  Outcome play(std::string_view keys) {
    // Must be set before the run, or the credits would be missed and every index would be off.
    platform.onShow = [this](const Grid& grid) { shown.push_back(grid); };
    // The story screen takes this Enter, so the first of the given keys reaches the name prompt.
    platform.type("\r");
    platform.type(keys);
    return run([&] { startUp(g); });
  }

  std::string shownRow(std::size_t screen, int r, int from = 1, int to = kCols) {
    return test::rowText(shown.at(screen), r, from, to);
  }
  // Looks through the whole history, since a question may be overwritten by the next one. Rows are
  // searched one at a time, so a text that runs over two rows is not found.
  bool everShown(std::string_view text) {
    for (const Grid& grid : shown)
      for (int r = 1; r <= kRows; ++r)
        if (test::rowText(grid, r).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(StartUpTest, CreditsBoxIsDrawnWhiteOnBlackThenPauses) {
  play("");
  const Grid& credits = shown.at(0);
  // Columns 18 to 62 are 45 cells: two corners and 43 bars. A bar takes several bytes in UTF-8, so
  // the string is built in a loop and not with the count and char constructor.
  EXPECT_EQ(
      test::rowText(credits, 5, 18, 62), "╔" + std::string() + [] {
        std::string s;
        for (int i = 0; i < 43; ++i) s += "═";
        return s;
      }() + "╗");
  EXPECT_EQ(test::rowText(credits, 12, 18, 18), "╟");
  EXPECT_EQ(test::rowText(credits, 12, 62, 62), "╢");
  EXPECT_EQ(test::rowText(credits, 14, 18, 18), "╚");
  for (int r = 6; r <= 13; ++r) {
    // Row 12 is the divider, whose edges are the joints checked above.
    if (r == 12) continue;
    EXPECT_EQ(test::rowText(credits, r, 18, 18), "║") << r;
    EXPECT_EQ(test::rowText(credits, r, 62, 62), "║") << r;
  }
  EXPECT_EQ(test::rowText(credits, 7, 19, 61), std::string(43, ' '));
  EXPECT_EQ(test::rowText(credits, 10, 19, 61), std::string(43, ' '));
  // These rows need only hold some text; its wording is left open.
  for (int r : {6, 8, 9, 11, 13})
    EXPECT_NE(test::rowText(credits, r, 19, 61), std::string(43, ' '));
  EXPECT_EQ(test::colorAt(credits, 5, 18), "7/0");
  EXPECT_EQ(test::rowText(credits, 4), std::string(80, ' '));
  EXPECT_EQ(test::rowText(credits, 5, 1, 17), std::string(17, ' '));
  // Stops the test here if there were fewer than two pauses, before they are indexed.
  ASSERT_GE(platform.sleeps().size(), 2u);
  EXPECT_EQ(platform.sleeps()[0], platform.sleeps()[1]);  // two long pauses
}

TEST_F(StartUpTest, BannerThenStoryInYellowOnRed) {
  play("");
  const Grid& banner = shown.at(1);
  EXPECT_EQ(test::rowText(banner, 5, 8, 71), std::string(64, '#'));
  EXPECT_EQ(test::rowText(banner, 7, 8, 71),
            "            Romance, adventure and dirty dealing in             ");
  EXPECT_EQ(test::rowText(banner, 9, 17, 19), "THE");
  EXPECT_EQ(test::rowText(banner, 9, 8, 16), std::string(9, ' '));
  EXPECT_EQ(test::rowText(banner, 17, 8, 71),
            "                         Version 1.0                            ");
  EXPECT_EQ(test::rowText(banner, 19, 8, 71), std::string(64, '#'));
  // The lettering is drawn with full and upper half blocks only.
  int blocks = 0;
  for (int r = 9; r <= 16; ++r) {
    for (int c = 20; c <= 71; ++c) {
      std::uint8_t code = banner.at(r, c).code;
      if (code == 219 || code == 223) ++blocks;
      // Row 13 also carries the credit, so its blocks are counted but its other characters are
      // allowed.
      bool letteringOnly = r != 13;
      if (letteringOnly) {
        EXPECT_TRUE(code == 219 || code == 223 || code == ' ') << r << "," << c;
      }
    }
  }
  // An empty area would pass the loop above, as blanks are allowed there; the count shows that
  // lettering was really drawn.
  EXPECT_GT(blocks, 100);
  // Row 13 ends with the credit after the lettering.
  EXPECT_NE(test::rowText(banner, 13, 60, 71), std::string(12, ' '));
  // Columns 8 and 71 are the box's outermost cells and 72 is the first one outside, so this pins
  // both edges of the red.
  for (int r = 5; r <= 19; ++r) {
    EXPECT_EQ(test::colorAt(banner, r, 8), "14/4") << r;
    EXPECT_EQ(test::colorAt(banner, r, 71), "14/4") << r;
    EXPECT_EQ(test::colorAt(banner, r, 72), "7/0") << r;
  }

  const Grid& story = shown.at(2);
  EXPECT_EQ(test::rowText(story, 2, 6, 73), std::string(68, '#'));
  EXPECT_EQ(test::rowText(story, 4, 6, 73),
            padded("     It is January 1 1850. You are a small-time trader plying"));
  EXPECT_EQ(test::rowText(story, 19, 6, 73),
            padded("     And now, if you are game to continue, press ENTER..."));
  for (int r : {3, 8, 12, 18, 20}) EXPECT_EQ(test::rowText(story, r, 6, 73), std::string(68, ' '));
  EXPECT_EQ(test::rowText(story, 21, 6, 73), std::string(68, '#'));
  EXPECT_EQ(test::colorAt(story, 21, 73), "14/4");
  // The cursor waits on the row just below the box, whose last row is 21.
  EXPECT_EQ(story.cursorRow, 22);
  EXPECT_EQ(story.cursorCol, 1);
  EXPECT_TRUE(story.cursorVisible);
}

// The story screen, every cell: the box covers the banner and the credits, and
// everything around it is still the blank screen of start-up.
TEST_F(StartUpTest, StoryScreenCellByCell) {
  play("");
  const Grid& story = shown.at(2);
  // Entry r - 1 belongs to row r, so the line for row 4 is entry 3. The list ends with row 21, the
  // bottom border.
  const std::vector<std::string> text{
      "",
      "",
      "",
      "It is January 1 1850. You are a small-time trader plying",
      "the China Seas in search of a fast buck. It's a rotten",
      "miserable business but somebody has to do it. Besides,",
      "there's a fortune to be made.",
      "",
      "Luckily you are every bit as rotten as your work and you",
      "have no scruples about buying and selling arms and opium to",
      "the highest bidder.",
      "",
      "But it's dangerous and you have enemies everywhere. Meanest",
      "of all is the elder brother Wu, the notorious moneylender,",
      "who hounds you relentlessly from port to port. There are",
      "thieves in the streets, pirates on the high seas and vicious",
      "storms to sink your ship.",
      "",
      "And now, if you are game to continue, press ENTER...",
      "",
      ""};
  for (int r = 1; r <= kRows; ++r) {
    std::string expected(80, ' ');
    // Offsets count from 0 and columns from 1: offset 5 is column 6, and the text's offset 10
    // below is column 11.
    if (r == 2 || r == 21) expected.replace(5, 68, std::string(68, '#'));
    // The row limits come first so that rows beyond the list never index it.
    if (r > 2 && r < 21 && !text[static_cast<std::size_t>(r - 1)].empty())
      expected.replace(10, text[static_cast<std::size_t>(r - 1)].size(),
                       text[static_cast<std::size_t>(r - 1)]);
    EXPECT_EQ(test::rowText(story, r), expected) << "row " << r;
    for (int c = 1; c <= kCols; ++c) {
      bool inBox = r >= 2 && r <= 21 && c >= 6 && c <= 73;
      // An assertion, so that a misplaced box stops at its first wrong cell and does not report
      // hundreds.
      ASSERT_EQ(test::colorAt(story, r, c), inBox ? "14/4" : "7/0") << r << "," << c;
    }
  }
}

class NameEntryTest : public StartUpTest {};

// A letter b is 98 and becomes 66, B; the brace is 123 and becomes 91, an opening bracket; the
// digit 1 is 49 and stays. Backspace does not delete but is stored as character 8, and the up
// arrow is stored as its two characters, 0 and H.
TEST_F(NameEntryTest, KeysAboveNinetyLoseThirtyTwoAndEveryOtherKeyIsAppended) {
  platform.onShow = [this](const Grid& grid) { shown.push_back(grid); };
  platform.type("\rbob{");
  platform.pushKey(Key{8, 0});
  platform.pushExtended(scan::kUp);
  platform.type("1\r");
  EXPECT_EQ(run([&] { startUp(g); }), Outcome::scriptExhausted);
  // The part with the zero character is built from a list, because a plain literal would end at
  // it.
  EXPECT_EQ(g.state.playerName, std::string("BOB[\x08") + std::string({'\0', 'H'}) + "1");
  // Echoed at the prompt in yellow on black, the backspace as its glyph.
  ASSERT_GE(shown.size(), 4u);
  // The last screen already shows the next question, so the one before it has the finished name.
  const Grid& typed = shown[shown.size() - 2];
  // The prompt's 23 characters fill columns 6 to 28 and the name's eight fill 29 to 36, with the
  // zero character shown as a blank. Column 30 below is therefore the O.
  EXPECT_EQ(test::rowText(typed, 23, 6, 36), "Enter your first name: BOB[◘ H1");
  EXPECT_EQ(test::colorAt(typed, 23, 30), "14/0");
}

// A name fills at most a memo line: keys beyond 38 characters, an extended
// key's two included, are refused with the line editor's beep.
TEST_F(NameEntryTest, TakesAtMostThirtyEightCharactersAndBeepsAtTheRest) {
  platform.onShow = [this](const Grid& grid) { shown.push_back(grid); };
  // With 37 taken there is room for one more: the arrow's pair is refused whole, b still fits as
  // the 38th, and c is refused.
  const std::string name(37, 'a');
  platform.type("\r" + name);
  platform.pushExtended(scan::kUp);  // two characters: one too many
  platform.type("bc\r");
  EXPECT_EQ(run([&] { startUp(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(g.state.playerName, std::string(37, 'A') + "B");
  ASSERT_GE(shown.size(), 2u);
  std::string row = "Enter your first name: " + std::string(37, 'A') + "B";
  // Filled out to column 80, so a refused key echoed after the name would show.
  row.resize(75, ' ');
  EXPECT_EQ(test::rowText(shown[shown.size() - 2], 23, 6, 80), row);
}

// A refused key beeps as it is typed, after the long pauses of the credits
// and the banner; refused keys pasted together beep once, so that a long
// paste holds up neither the Enter behind it nor the game.
TEST(NameEntryBeep, EachRefusedKeyTypedBeepsAndAPasteOfThemBeepsOnce) {
  struct Case {
    const char* what;
    std::string typed;
    bool oneByOne;
    std::size_t beeps;
  };
  const std::string full(38, 'a');
  for (const Case& c :
       {Case{"typed", full + "xyz\r", true, 3}, Case{"pasted", full + "xyz\r", false, 1},
        Case{"long paste", full + std::string(1000, 'x') + "\r", false, 1},
        Case{"at the limit", full + "\r", false, 0}}) {
    SCOPED_TRACE(c.what);
    // Both platforms are made for each case but only the chosen one is used; fresh ones keep tones
    // from carrying over.
    test::KeysOneByOne typist;
    HeadlessPlatform paste;
    HeadlessPlatform& platform = c.oneByOne ? typist : paste;
    Console con{platform};
    Game g{con, {}};
    platform.type("\r" + c.typed);
    EXPECT_THROW(startUp(g), ScriptExhausted);
    EXPECT_EQ(g.state.playerName, std::string(38, 'A'));
    // The instructions question was asked: the Enter was taken.
    EXPECT_EQ(test::rowText(con.grid(), 23, 6, 34), "Would you like instructions, ");
    std::vector<float> hertz;
    for (const auto& tone : platform.tones()) hertz.push_back(tone.hertz);
    std::vector<float> beeps;
    for (std::size_t i = 0; i < c.beeps; ++i) beeps.insert(beeps.end(), {1000, 500});
    // Each beep is a tone of 1000 and one of 500, so three beeps are six tones. Comparing the full
    // list also rules out any other sound.
    EXPECT_EQ(hertz, beeps);
  }
}

struct QuestionCase {
  const char* answers;
  bool instructionsAsked;  // showInstructions set
  bool resumeAsked;
  bool resumed;
};

// Case and surrounding blanks do not matter, but a longer word such as yes counts as no, and so
// does an empty line. With instructions chosen, the keys run out before the resume question.
TEST_F(StartUpTest, InstructionsAndResumeQuestionsCountOnlyExactlyY) {
  const QuestionCase cases[] = {
      {"Y\r", true, false, false},      {"y\r", true, false, false},
      {"  y \r", true, false, false},   {"yes\rN\r", false, true, false},
      {"YES\rn\r", false, true, false}, {"\r\r", false, true, false},
      {"n\ry\r", false, true, true},
  };
  for (const QuestionCase& c : cases) {
    HeadlessPlatform p;
    Console console{p};
    Game game{console, {}};
    std::vector<Grid> screens;
    bool instructions = false;
    p.onShow = [&](const Grid& grid) {
      screens.push_back(grid);
      // Latched at each show, so the flag counts even if it is set only for part of the run.
      instructions = instructions || game.state.showInstructions == 1;
    };
    p.type("\rTAI\r");
    p.type(c.answers);
    try {
      startUp(game);
    } catch (const ScriptExhausted&) {
    } catch (const ProgramEnd&) {
    }
    bool resumeAsked = false;
    for (const Grid& grid : screens)
      if (test::rowText(grid, 23).find("Do you wish to resume your previous game TAI, Y/N? ") !=
          std::string::npos)
        resumeAsked = true;
    EXPECT_EQ(instructions, c.instructionsAsked) << c.answers;
    EXPECT_EQ(resumeAsked, c.resumeAsked) << c.answers;
    // Resuming is recognised by its trace on disk: the file exists only in the case that answers y
    // to the second question.
    std::ifstream file(p.filePath("NAM$.DAT"));
    EXPECT_EQ(file.good(), c.resumed) << c.answers;
  }
}

TEST_F(StartUpTest, QuestionsShowTheNameAsTyped) {
  // The first Enter ends an empty name, and N with its Enter declines the instructions.
  play("\rN\r");  // empty name
  EXPECT_TRUE(everShown("Would you like instructions, ? Y/N? "));
  EXPECT_TRUE(everShown("Do you wish to resume your previous game , Y/N? "));
}

TEST_F(StartUpTest, NewGameValuesAreSetBeforeTheName) {
  // Without further keys the run halts at the name prompt, so all values below were set before it.
  play("");
  EXPECT_EQ(g.state.location, 1);
  EXPECT_EQ(g.state.debt, 5000);
  EXPECT_EQ(g.state.month, 1);
  EXPECT_EQ(g.state.year, 1850);
  EXPECT_EQ(g.state.cash, 400);
  EXPECT_EQ(g.state.holdCapacity, 50);
  EXPECT_EQ(g.state.shipSize, 50);
  EXPECT_EQ(g.state.price, (std::array<float, 4>{15000, 1300, 150, 10}));
  EXPECT_EQ(g.state.portNames[8], "AT SEA");
  // The generator is reseeded once, with 0, before anything is drawn.
  EXPECT_EQ(chance.seeds(), std::vector<int>{0});
  EXPECT_EQ(chance.taken(), 0);
}

}  // namespace
}  // namespace kl
