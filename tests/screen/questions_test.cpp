#include "screen/questions.h"

#include <functional>
#include <string>

#include "finance/hong_kong_visit.h"
#include "market/port_menu.h"
#include "market/warehouse.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/status_panel.h"
#include "support/game_fixture.h"

namespace kl::test {
namespace {

// Whether a cell is inside the memo box, frame excluded.
bool inMemoBox(int row, int col) {
  return row >= 15 && row <= 17 && col >= 39 && col <= 78;
}

class MemoQuestionTest : public GameFixture {
 protected:
  // Every cell outside the memo box that differed, at any frame, from the
  // screen the question started on.
  int changedOutside = 0;
  Grid before;

  void SetUp() override {
    g.state = {};
    changedOutside = 0;
    newGame();
    g.state.location = port::hongKong;
    g.state.cash = 400;
    g.state.debt = 5000;
    g.state.bankBalance = 100;
    g.state.price[opium] = 40;
    drawMainScreen(g);
    refreshStatus(g);
    before = con.grid();
    platform.onShow = [this](const Grid& grid) {
      for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c)
          if (!inMemoBox(r, c) && !(grid.at(r, c) == before.at(r, c))) ++changedOutside;
    };
  }
};

struct Question {
  const char* what;
  std::function<void(Game&)> setUp;
  std::function<void(Game&)> step;
  const char* reach;    // the keys that lead to the typed question
  int line;             // its memo line
  const char* asked;    // the question as it stands, "? " and all
  const char* badLine;  // a line that does not parse
};

const Question kQuestions[] = {
    {"buy", [](Game&) {}, menuQuestion, "BO", 2, "(YOU CAN AFFORD 10 )? ", "1,2"},
    {"sell", [](Game& g) { g.state.aboard[opium] = 5; }, menuQuestion, "SO", 2,
     "Sell how much OPIUM? ", "3,"},
    {"to the warehouse", [](Game& g) { g.state.aboard[opium] = 5; }, transferCargo, "Y", 2,
     "TO THE WAREHOUSE? ", "\"5\"x"},
    {"aboard", [](Game& g) { g.state.warehouse[silk] = 5; }, transferCargo, "Y", 2,
     "ABOARD THE SHIP? ", "1,1"},
    {"deposit", [](Game&) {}, bankVisit, "Y", 2, "How much will you deposit? ", "abc"},
    {"withdrawal", [](Game&) {}, bankVisit, "Y0\r", 2, "How much will you withdraw? ", "1$"},
    {"repay Wu", [](Game&) {}, moneylender, "Y", 2, "How much do you wish to repay? ", "abc"},
    {"borrow", [](Game&) {}, moneylender, "Y0\r", 2, "How much do you wish to borrow? ", "1,0"},
    {"retire", [](Game& g) { g.state.cash = 2e6f; }, retirementCheck, "", 1,
     "DO YOU WISH TO RETIRE? ", "Y,N"},
};

std::string padded(std::string text) {
  text.resize(39, ' ');
  return text;
}

TEST_F(MemoQuestionTest, ABadLineIsToldBelowAndAskedAgainOnItsOwnLine) {
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(q.what);
    for (const char* bad : {q.badLine, "1E39"}) {
      SetUp();
      q.setUp(g);
      // A number too large is an overflow only where the line is a number.
      const bool numberLine = std::string(q.asked).find("How much") == 0;
      if (std::string(bad) == "1E39" && !numberLine) continue;
      platform.type(std::string(q.reach) + bad + "\r");
      EXPECT_EQ(run([&] { q.step(g); }), Outcome::scriptExhausted);
      const int row = memoRow(q.line);
      EXPECT_EQ(text(row, 40, 39), padded(q.asked));
      const std::string told =
          std::string(bad) == "1E39" ? "Overflow ?Redo from start" : "?Redo from start";
      EXPECT_EQ(text(memoRow(q.line + 1), 40, 39), padded(told));
      EXPECT_EQ(con.cursorRow(), row);
      EXPECT_EQ(con.cursorCol(), 40 + static_cast<int>(std::string(q.asked).size()));
      EXPECT_EQ(changedOutside, 0);
    }
  }
}

TEST_F(MemoQuestionTest, ALongLineStopsInsideTheBoxAndFurtherKeysBeep) {
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(q.what);
    SetUp();
    q.setUp(g);
    platform.type(q.reach);
    platform.type(std::string(60, '7'));
    EXPECT_EQ(run([&] { q.step(g); }), Outcome::scriptExhausted);
    const int row = memoRow(q.line);
    const std::string asked = q.asked;
    // The entry fills the line up to column 78; the cursor rests after it.
    EXPECT_EQ(text(row, 40, 39), asked + std::string(39 - asked.size(), '7'));
    EXPECT_EQ(con.cursorCol(), 79);
    EXPECT_EQ(changedOutside, 0);
    ASSERT_GE(platform.tones().size(), 2u);
    EXPECT_EQ(platform.tones().back().hertz, 500);
  }
}

// The longest entry each question has room for, its last key in column 78,
// is taken whole: cut by one key, each would move another amount.
TEST_F(MemoQuestionTest, TheLongestEntryOfEachQuestionIsTakenWhole) {
  const struct {
    const char* what;
    std::function<void(GameState&)> setUp;
    std::function<void(Game&)> step;
    const char* reach;
    int line;
    const char* asked;
    const char* typed;
    std::function<float(const GameState&)> moved;  // what the entry moved
    float expected;
  } cases[] = {
      {"buy", [](GameState& s) { s.cash = 1e20f; }, menuQuestion, "BO", 2,
       "(YOU CAN AFFORD 2.5E+18 )? ", "123456789012",
       [](const GameState& s) { return s.aboard[opium]; }, 123456789012.0f},
      {"sell", [](GameState& s) { s.aboard[opium] = 123456789012345678.0f; }, menuQuestion, "SO", 2,
       "Sell how much OPIUM? ", "123456789012345678",
       [](const GameState& s) { return 123456789012345678.0f - s.aboard[opium]; },
       123456789012345678.0f},
      {"to the warehouse", [](GameState& s) { s.aboard[opium] = 1e21f; }, transferCargo, "Y", 2,
       "TO THE WAREHOUSE? ", "123456789012345678901",
       [](const GameState& s) { return s.warehouse[opium]; }, 123456789012345678901.0f},
      {"aboard", [](GameState& s) { s.warehouse[silk] = 1e22f; }, transferCargo, "Y", 2,
       "ABOARD THE SHIP? ", "1234567890123456789012",
       [](const GameState& s) { return s.aboard[silk]; }, 1234567890123456789012.0f},
      {"deposit",
       [](GameState& s) {
         s.cash = 1e12f;
         s.bankBalance = 0;
       },
       bankVisit, "Y", 2, "How much will you deposit? ", "123456789012",
       [](const GameState& s) { return s.bankBalance; }, 123456789012.0f},
      {"withdrawal",
       [](GameState& s) {
         s.cash = 0;
         s.bankBalance = 1e11f;
       },
       bankVisit, "Y0\r", 2, "How much will you withdraw? ", "12345678901",
       [](const GameState& s) { return s.cash; }, 12345678901.0f},
      {"repay Wu",
       [](GameState& s) {
         s.cash = 2e7f;
         s.debt = 2e7f;
       },
       moneylender, "Y", 2, "How much do you wish to repay? ", "12345678",
       [](const GameState& s) { return 2e7f - s.debt; }, 12345678},
      {"borrow", [](GameState& s) { s.cash = 1e6f; }, moneylender, "Y0\r", 2,
       "How much do you wish to borrow? ", "1234567",
       [](const GameState& s) { return s.debt - 5000; }, 1234567},
      // A line of text: the blanks before the answer are skipped.
      {"retire", [](GameState& s) { s.cash = 2e6f; }, retirementCheck, "", 1,
       "DO YOU WISH TO RETIRE? ", "               Y",
       [](const GameState& s) { return s.answer == "Y" ? 1.0f : 0.0f; }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::string(c.asked).size() + std::string(c.typed).size(), 39u);
    SetUp();
    c.setUp(g.state);
    refreshStatus(g);
    before = con.grid();
    platform.type(std::string(c.reach) + c.typed);
    EXPECT_EQ(run([&] { c.step(g); }), Outcome::scriptExhausted);
    // All of it shown, to the line's end, and no key refused.
    EXPECT_EQ(text(memoRow(c.line), 40, 39), std::string(c.asked) + c.typed);
    for (const auto& tone : platform.tones()) EXPECT_NE(tone.hertz, 500);
    EXPECT_EQ(changedOutside, 0);
    SetUp();
    c.setUp(g.state);
    platform.type(std::string(c.reach) + c.typed + "\r");
    // After the loan, Wu's men roll for the body-guards.
    if (std::string(c.what) == "borrow") chance.script({drawFor(0, 5)});
    run([&] { c.step(g); });
    EXPECT_EQ(c.moved(g.state), c.expected);
  }
}

// The line is taken and the message below goes as it came: the memo is as
// the question left it, and the caller goes on from there.
TEST_F(MemoQuestionTest, TheLineTakenAfterABadOnePutsTheLineBelowBack) {
  con.setColor(kPlainText, kBackground);
  printMemo(con, 1, "Kept");
  printMemo(con, 2, "How many");
  platform.type("1,2\r34\r");
  LineValue value = readMemoLine(con, LineKind::number);
  EXPECT_EQ(value.number, 34);
  EXPECT_EQ(text(15, 40, 39), padded("Kept"));
  EXPECT_EQ(text(16, 40, 39), padded("How many? 34"));
  EXPECT_EQ(text(17, 40, 39), padded(""));
  EXPECT_EQ(changedOutside, 0);

  // On the last line the message goes on the line above.
  printMemo(con, 3, "Last");
  platform.type("x\r5\r");
  value = readMemoLine(con, LineKind::number);
  EXPECT_EQ(value.number, 5);
  EXPECT_EQ(text(16, 40, 39), padded("How many? 34"));
  EXPECT_EQ(changedOutside, 0);
}

// ---------------------------------------------------------------- one key

class ReadAnswerTest : public GameFixture {
 protected:
  void SetUp() override { newGame(); }
};

TEST_F(ReadAnswerTest, ReadAnswerBlanksTheMemoAndClicks) {
  for (int r : {15, 16, 17}) {
    con.setCursor(r, 39);
    con.printText(std::string(41, 'x'));  // columns 39 to 79
  }
  con.setColor(12);
  platform.type("y");
  readAnswer(g);
  EXPECT_EQ(g.state.answer, "Y");
  for (int r : {15, 16, 17}) {
    EXPECT_EQ(text(r, 39, 41), "x" + std::string(39, ' ') + "x") << "row " << r;
    EXPECT_EQ(color(r, 40), "12/0") << "row " << r;
  }
  ASSERT_EQ(platform.tones().size(), 1u);
  EXPECT_EQ(platform.tones()[0].hertz, 1000.0f);
  // 0.1 tick of 18.2 per second: 1/182 s.
  EXPECT_NEAR(static_cast<double>(platform.tones()[0].duration.count()), 1e6 / 182, 1.0);
}

TEST_F(ReadAnswerTest, CodesAbove90MoveDownBy32) {
  const struct {
    char key;
    std::string answer;
  } cases[] = {
      {'q', "Q"}, {'a', "A"}, {'z', "Z"}, {'[', ";"},   {'{', "["},
      {'Q', "Q"}, {'Z', "Z"}, {'5', "5"}, {'\r', "\r"}, {' ', " "},
  };
  for (const auto& c : cases) {
    platform.type(std::string(1, c.key));
    readAnswer(g);
    EXPECT_EQ(g.state.answer, c.answer) << "key " << int(c.key);
  }
}

TEST_F(ReadAnswerTest, SpecialKeyGivesCodeZero) {
  platform.pushExtended(scan::kUp);
  readAnswer(g);
  EXPECT_EQ(g.state.answer, std::string(1, '\0'));
}

TEST_F(ReadAnswerTest, KeyEightLeadsToTheSaveQuestion) {
  platform.type("8");
  EXPECT_NE(run([&] { readAnswer(g); }), Outcome::returned);
  EXPECT_FALSE(platform.tones().empty());
  EXPECT_EQ(platform.tones()[0].hertz, 1000.0f);
}

}  // namespace
}  // namespace kl::test
