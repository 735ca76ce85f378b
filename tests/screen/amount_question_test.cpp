#include "screen/amount_question.h"

#include <string>
#include <vector>

#include "screen/layout.h"
#include "screen/status_panel.h"
#include "support/game_fixture.h"

namespace kl::test {
namespace {

class AmountQuestionTest : public GameFixture {
 protected:
  int asked = 0;
  std::vector<float> checked;  // every amount `accepts` saw

  void SetUp() override {
    newGame();
    con.setColor(kPlainText, kBackground);
  }

  // A question on memo line 2 that takes amounts up to 10.
  AmountQuestion upToTen() {
    return {.ask =
                [this] {
                  ++asked;
                  printMemo(con, 2, "How many");
                },
            .accepts =
                [this](float amount) {
                  checked.push_back(amount);
                  return !(amount > 10);
                }};
  }

  float answer(const AmountQuestion& question, std::string_view keys) {
    platform.type(keys);
    float amount = -1;
    EXPECT_EQ(run([&] { amount = askAmount(g, question); }), Outcome::returned);
    EXPECT_EQ(platform.keysLeft(), 0u);
    return amount;
  }
};

TEST_F(AmountQuestionTest, ARefusedAmountAsksAgainUntilOneIsTaken) {
  EXPECT_EQ(answer(upToTen(), "11\r2.5\r"), 2.5f);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(checked, (std::vector<float>{11, 2.5f}));
  // Not cleared in between: the new answer is typed over the old one.
  EXPECT_EQ(text(16, 40, 13), "How many? 2.5");
}

TEST_F(AmountQuestionTest, TextThatIsNoNumberCountsAsZero) {
  for (std::string keys : {"\r", "XYZ\r", "A\r", "a\r"}) {
    SCOPED_TRACE(keys);
    checked.clear();
    EXPECT_EQ(answer(upToTen(), keys), 0);
    EXPECT_EQ(checked, std::vector<float>{0});
  }
}

TEST_F(AmountQuestionTest, AllIsTakenAsItIsWhereTheQuestionHasIt) {
  AmountQuestion question = upToTen();
  question.all = [] { return 40.0f; };
  EXPECT_EQ(answer(question, "a\r"), 40);
  EXPECT_EQ(answer(question, "A\r"), 40);
  EXPECT_TRUE(checked.empty());
  // Only the whole text: "A2" is a text that is not a number.
  EXPECT_EQ(answer(question, "A2\r"), 0);
}

TEST_F(AmountQuestionTest, AmountsBeyondSinglePrecisionAreRefusedNeverAnOverflow) {
  EXPECT_EQ(answer(upToTen(), "1E39\r-1E39\r3\r"), 3);
  EXPECT_EQ(checked, std::vector<float>{3});
  EXPECT_EQ(asked, 3);

  // A cost beyond single precision is refused before the check sees it.
  AmountQuestion priced = upToTen();
  priced.resultsFit = [](float amount) { return fits({amount * 1e30f}); };
  checked.clear();
  EXPECT_EQ(answer(priced, "1E9\r-1E9\r1\r"), 1);
  EXPECT_EQ(checked, std::vector<float>{1});
}

TEST_F(AmountQuestionTest, AnAmountIsRefusedOnlyWhereItTakesABalanceBeyondTheBound) {
  // Each balance is its start plus the amount times its unit.
  struct Case {
    const char* what;
    Balances start, unit;
    const char* keys;
    float taken;
    std::vector<float> checked;
  };
  constexpr float kStep = 1.5e32f;  // 6 of them stay within 1E+33, 7 do not
  for (const Case& c : {
           Case{"the bank grows", {}, {0, kStep, 0}, "7\r6\r", 6, {7, 6}},
           Case{"the cash grows", {400, 0, 0}, {kStep, 0, 0}, "9\r-9\r5\r", 5, {9, -9, 5}},
           Case{"the debt grows", {0, 0, 5000}, {0, 0, kStep}, "8\r6\r", 6, {8, 6}},
           // Smaller is always judged as the question judges it, even
           // beyond the bound; larger there is refused.
           Case{"beyond, smaller", {0, 3.2e38f, 3.3e38f}, {0, -1e36f, -1e36f}, "10\r", 10, {10}},
           Case{"beyond, larger", {0, 3.2e38f, 0}, {0, -1e37f, 0}, "-1\r0\r", 0, {-1, 0}},
           // The whole amount "A" stands for is judged as well.
           Case{"all", {}, {0, 0, kStep}, "A\r1\r", 1, {1}},
       }) {
    SCOPED_TRACE(c.what);
    AmountQuestion question = upToTen();
    question.all = [] { return 10.0f; };
    question.balances = [&](float amount) {
      return Balances{c.start.cash + amount * c.unit.cash,
                      c.start.bankBalance + amount * c.unit.bankBalance,
                      c.start.debt + amount * c.unit.debt};
    };
    checked.clear();
    EXPECT_EQ(answer(question, c.keys), c.taken);
    EXPECT_EQ(checked, c.checked);
  }

  // Money already beyond the bound that the amount leaves as it is refuses
  // nothing.
  AmountQuestion question = upToTen();
  question.balances = [](float) { return Balances{3.4e38f, 3.4e38f, 3.4e38f}; };
  EXPECT_EQ(answer(question, "5\r"), 5);
}

TEST_F(AmountQuestionTest, ANumberLineAsksForANumberItself) {
  AmountQuestion question = upToTen();
  question.line = LineKind::number;
  EXPECT_EQ(answer(question, "X\r1E39\r7\r"), 7);
  // The line entry asked again by itself: one question, one check.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(checked, std::vector<float>{7});
}

TEST_F(AmountQuestionTest, ARefusalMayShowWhyAndLeaveItsColourForTheNextQuestion) {
  AmountQuestion question = upToTen();
  question.ask = [this] {
    clearMemo(g);
    printMemo(con, 2, "How much");
  };
  question.accepts = [this](float amount) {
    if (amount <= 10) return true;
    con.setColor(Color::brightRed);
    printMemo(con, 2, "Too much.", true);
    con.pauseBrief();
    return false;
  };
  bool toldWhy = false;
  platform.onShow = [&](const Grid& grid) { toldWhy |= textAt(grid, 16, 40, 9) == "Too much."; };
  EXPECT_EQ(answer(question, "11\r5\r"), 5);
  EXPECT_TRUE(toldWhy);
  EXPECT_EQ(text(16, 40, 11), "How much? 5");
  EXPECT_EQ(color(16, 40), "12/0");
}

}  // namespace
}  // namespace kl::test
