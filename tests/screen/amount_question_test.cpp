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

TEST_F(AmountQuestionTest, AnAmountTakenIsJudgedAsNextMonthsInterestWillFindIt) {
  // A balance of 3.3E+38 grows past single precision with a 24th more, a
  // debt of 3.1E+38 with a tenth more; 9 times the unit does not.
  struct Case {
    float bankPerUnit, debtPerUnit;
    const char* keys;
    float taken;
    std::vector<float> checked;
  };
  for (const Case& c : {
           Case{3.3e37f, 0, "10\r9\r", 9, {10, 9}},
           Case{0, 3.1e37f, "10\r-10\r9\r", 9, {10, -10, 9}},
           Case{3.3e37f, 0, "-10\r0\r", 0, {-10, 0}},
           // The whole amount "A" stands for is judged as well.
           Case{0, 3.1e37f, "A\r1\r", 1, {1}},
       }) {
    SCOPED_TRACE(c.keys);
    AmountQuestion question = upToTen();
    question.all = [] { return 10.0f; };
    question.bankAndDebt = [&](float amount) {
      return BankAndDebt{amount * c.bankPerUnit, amount * c.debtPerUnit};
    };
    checked.clear();
    EXPECT_EQ(answer(question, c.keys), c.taken);
    EXPECT_EQ(checked, c.checked);
  }

  // Nothing is taken even where the money is already too large.
  AmountQuestion question = upToTen();
  question.bankAndDebt = [](float) { return BankAndDebt{3.4e38f, 3.4e38f}; };
  EXPECT_EQ(answer(question, "5\r0\r"), 0);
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
