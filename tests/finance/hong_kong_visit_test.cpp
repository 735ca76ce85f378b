#include "finance/hong_kong_visit.h"

#include <string>

#include "flow/turn_cycle.h"
#include "screen/main_screen.h"
#include "screen/status_panel.h"
#include "support/shown_game.h"
#include "voyage/port_events.h"

namespace kl::test {
namespace {

const std::string kWusThreat = "ELDER BROTHER WU THREATENS TAI FOR NOT PAYING OFF DEBTS";
const std::string kGuardsKilled =
    "TWO OF TAI'S BODY GUARDS WERE KILLED TODAY !!! ALL CASH WAS TAKEN";

class HongKongTest : public ShownGameFixture {
 protected:
  // Money as the game holds it between the cases of a table.
  void money(float cash, float bank, float debt) {
    screen.clear();
    g.state.cash = cash;
    g.state.bankBalance = bank;
    g.state.debt = debt;
  }
  // Whether a news ticker ever showed the text on memo line 2.
  bool newsShown(const std::string& what) const {
    return screen.firstOnRow(16, what.substr(0, 30)) >= 0;
  }
};

// ---------------------------------------------------------------- temple

TEST_F(HongKongTest, TinWoAsksAShareOfTheCashUntilYOrN) {
  struct Case {
    float cash;
    int percent;
    const char* keys;
    const char* asks;
    float cashAfter, paid;
    const char* panelCash;
  };
  for (const Case& c : {
           Case{400, 50, "Y", "Tin Wo asks $ 200 donation for the", 200, 1, "$       200"},
           Case{400, 99, "n", "Tin Wo asks $ 396 donation for the", 400, 0, "$       400"},
           Case{333, 33, "y", "Tin Wo asks $ 109 donation for the", 224, 1, "$       224"},
           // Nothing asked is still paid.
           Case{400, 0, "Y", "Tin Wo asks $ 0 donation for the", 400, 1, "$       400"},
           Case{400, 10, "X\r Y", "Tin Wo asks $ 40 donation for the", 360, 1, "$       360"},
           Case{0.5f, 50, "Y", "Tin Wo asks $ 0 donation for the", 0.5f, 1, "$         0"},
           // 99 times the cash is past single precision; the share is not.
           Case{1e37f, 99, "N", "Tin Wo asks $ 9.9E+36 donation for", 1e37f, 0, "$       400"},
       }) {
    SCOPED_TRACE(c.keys);
    g.state = {};
    newGame();
    drawMainScreen(g);
    money(c.cash, 0, 0);
    g.state.donationPaid = 0;
    chance.script({drawFor(c.percent, 100)});
    platform.type(c.keys);
    const std::size_t clicks = platform.tones().size();
    EXPECT_EQ(run([&] { templeDonation(g); }), Outcome::returned);
    EXPECT_EQ(g.state.cash, c.cashAfter);
    EXPECT_EQ(g.state.donationPaid, c.paid);
    const int asked = screen.firstSeen(15, 40, c.asks);
    ASSERT_GE(asked, 0);
    EXPECT_EQ(textAt(screen.at(asked), 16, 40, 33), "temple of the sea god Tai Cheng. ");
    EXPECT_EQ(textAt(screen.at(asked), 17, 40, 15), "WILL YOU PAY ? ");
    // One asking for every key, the donation the same each time; a paid
    // donation shows on the panel at once.
    EXPECT_EQ(platform.tones().size() - clicks, std::string(c.keys).size());
    EXPECT_EQ(text(17, 8, 11), c.panelCash);
  }
}

TEST_F(HongKongTest, APaidDonationAsksNothingAndDrawsNothing) {
  g.state.donationPaid = 1;
  platform.type("Y");
  EXPECT_EQ(run([&] { templeDonation(g); }), Outcome::returned);
  EXPECT_EQ(platform.keysLeft(), 1u);
  EXPECT_EQ(g.state.cash, 400);
}

TEST_F(HongKongTest, EightAtTinWosQuestionIsTheSaveQuestion) {
  chance.script({drawFor(10, 100)});
  platform.type("8");
  EXPECT_EQ(run([&] { templeDonation(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(text(15, 40, 24), "Do you want to save, Y/N");
}

// ---------------------------------------------------------------- Wu

TEST_F(HongKongTest, WuThreatensOnlyAboveTenThousand) {
  for (float debt : {10000.f, 10000.5f, 10001.f, 1e9f}) {
    SCOPED_TRACE(debt);
    money(400, 0, debt);
    chance.script({drawFor(0, 5)});
    platform.type("N");
    EXPECT_EQ(run([&] { moneylender(g); }), Outcome::returned);
    EXPECT_EQ(newsShown(kWusThreat), debt > 10000);
    EXPECT_EQ(g.state.debt, debt) << "the threat changes nothing";
    EXPECT_EQ(g.state.cash, 400);
  }
}

TEST_F(HongKongTest, WusQuestionTakesTwoLinesAndOnlyNDeclines) {
  platform.type("X");
  EXPECT_EQ(run([&] { moneylender(g); }), Outcome::scriptExhausted);
  const int asked = screen.firstSeen(15, 40, "Do you have business with the elder");
  ASSERT_GE(asked, 0);
  EXPECT_EQ(textAt(screen.at(asked), 16, 40, 28), "brother WU, the moneylender?");
  // Any key but N goes on to the repayment.
  EXPECT_EQ(text(16, 40, 31), "How much do you wish to repay? ");
  EXPECT_EQ(text(15, 40, 39), kBlankMemo);
}

struct LoanCase {
  float cash, bank, debt;
  const char* keys;
  float cashAfter, debtAfter;
  bool refused;  // "HE WON'T LEND YOU THAT MUCH!" was shown
};

TEST_F(HongKongTest, RepaymentThenALoanOfAtMostTwiceTheMoneyLeft) {
  for (const LoanCase& c : {
           LoanCase{400, 0, 5000, "N", 400, 5000, false},
           LoanCase{400, 0, 5000, "Y0\r0\r", 400, 5000, false},
           // Not more than the cash, nor the debt, nor below zero.
           LoanCase{400, 0, 5000, "Y401\r-1\r400\r0\r", 0, 4600, false},
           LoanCase{1000, 0, 100, "Y101\r100\r0\r", 900, 0, false},
           // The limit is taken after the repayment: 2 x 500.
           LoanCase{1000, 0, 5000, "Y500\r1001\r1000\r", 1500, 5500, true},
           // It counts the bank and ignores the debt.
           LoanCase{100, 900, 1e6f, "Y0\r2000\r", 2100, 1002000, false},
           LoanCase{100, 900, 1e6f, "Y0\r2001\r0\r", 100, 1e6f, true},
           // No debt: no repayment question.
           LoanCase{1000, 0, 0, "Y2000\r", 3000, 2000, false},
           LoanCase{400, 0, 5000, "Y0\r-5\r0\r", 400, 5000, false},
           LoanCase{400, 0, 5000, "Y0.5\r.25\r", 399.75f, 4999.75f, false},
           // Nothing repaid and nothing borrowed always pass, so money below
           // zero never leaves the player with no answer to give.
           LoanCase{-100, 0, 5000, "Y1\r-1\r0\r0\r", -100, 5000, false},
           LoanCase{-100, 50, 5000, "Y0\r1\r0\r", -100, 5000, true},
           // A loan the cash or the debt could not hold is refused like one too large.
           LoanCase{3e38f, 3e38f, 0, "Y1E38\r0\r", 3e38f, 0, true},
       }) {
    SCOPED_TRACE(c.keys);
    money(c.cash, c.bank, c.debt);
    chance.script({drawFor(0, 5)});
    platform.type(c.keys);
    EXPECT_EQ(run([&] { moneylender(g); }), Outcome::returned);
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_FLOAT_EQ(g.state.cash, c.cashAfter);
    EXPECT_FLOAT_EQ(g.state.debt, c.debtAfter);
    EXPECT_EQ(g.state.bankBalance, c.bank);
    EXPECT_EQ(screen.firstSeen(16, 40, "HE WON'T LEND YOU THAT MUCH!") >= 0, c.refused);
  }
}

TEST_F(HongKongTest, ARefusedLoanLeavesItsCyanForTheQuestionAskedAgain) {
  platform.type("Y0\r801\r");
  EXPECT_EQ(run([&] { moneylender(g); }), Outcome::scriptExhausted);
  const int refused = screen.firstSeen(16, 40, "HE WON'T LEND YOU THAT MUCH!");
  ASSERT_GE(refused, 0);
  EXPECT_EQ(colorAt(screen.at(refused), 16, 40), "11/0");
  EXPECT_EQ(platform.sleeps().back(), platform.sleeps().front());  // one medium pause
  EXPECT_EQ(text(16, 40, 32), "How much do you wish to borrow? ");
  for (int col = 40; col <= 71; ++col) EXPECT_EQ(color(16, col), "11/0") << col;
}

TEST_F(HongKongTest, BodyGuardsMayStrikeAboveTwentyThousandWhateverTheAnswer) {
  struct Case {
    float debt;
    int roll;
    const char* keys;
    bool strike;
  };
  for (const Case& c : {
           Case{20001, 2, "N", true},
           Case{20000, 2, "N", false},
           Case{1e6f, 1, "N", false},
           Case{1e6f, 3, "N", false},
           Case{1e6f, 2, "Y0\r0\r", true},
           // Pushed over the edge by this visit's own loan.
           Case{19000, 2, "Y0\r2000\r", true},
       }) {
    SCOPED_TRACE(c.keys);
    money(1000, 0, c.debt);
    refreshStatus(g);
    chance.script({drawFor(c.roll, 5)});
    platform.type(c.keys);
    EXPECT_EQ(run([&] { moneylender(g); }), Outcome::returned);
    EXPECT_EQ(g.state.cash == 0, c.strike);
    EXPECT_EQ(newsShown(kGuardsKilled), c.strike);
    EXPECT_TRUE(g.state.newsText.empty());
  }
  // The panel is not redrawn after the theft.
  EXPECT_EQ(text(17, 8, 11), "$      3000");
}

// ---------------------------------------------------------------- bank

struct BankCase {
  float cash, bank;
  const char* keys;
  float cashAfter, bankAfter;
  const char* refusal;  // the "You only have" message shown, if any
};

TEST_F(HongKongTest, OneDepositAndOneWithdrawalEachCheckedOnlyAgainstItsSource) {
  for (const BankCase& c : {
           BankCase{400, 100, "N", 400, 100, nullptr},
           BankCase{400, 100, "Y100\r50\r", 350, 150, nullptr},
           BankCase{400, 0, "Y400\r400\r", 400, 0, nullptr},  // everything, both ways
           BankCase{400, 0, "Y\r\r", 400, 0, nullptr},
           // Negative amounts move money the other way, below zero if need be.
           BankCase{400, 100, "Y-150\r-50\r", 500, 0, nullptr},
           // Then even nothing is more than the balance.
           BankCase{400, 0, "Y-100\r0\r-100\r", 400, 0, "You only have-100 in the Bank."},
           BankCase{400, 0, "Y0\r-50\r", 350, 50, nullptr},
           BankCase{400, 0, "Y2.5\r0\r", 397.5f, 2.5f, nullptr},
           BankCase{400, 0, "Y401\r0\r0\r", 400, 0, "You only have 400 in CASH."},
           BankCase{400, 10, "Y0\r11\r10\r", 410, 0, "You only have 10 in the Bank."},
           // An amount whose results would not fit is refused the same way.
           BankCase{3e38f, 0, "Y-1E38\r0\r0\r", 3e38f, 0, "You only have 3E+38 in CASH."},
           BankCase{0, 3e38f, "Y0\r-1E38\r0\r", 0, 3e38f, "You only have 3E+38 in the Bank."},
       }) {
    SCOPED_TRACE(c.keys);
    money(c.cash, c.bank, 0);
    platform.type(c.keys);
    EXPECT_EQ(run([&] { bankVisit(g); }), Outcome::returned);
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_FLOAT_EQ(g.state.cash, c.cashAfter);
    EXPECT_FLOAT_EQ(g.state.bankBalance, c.bankAfter);
    const std::string refusal = c.refusal != nullptr ? c.refusal : "You only have";
    EXPECT_EQ(screen.firstSeen(16, 40, refusal) >= 0, c.refusal != nullptr);
  }
}

TEST_F(HongKongTest, ARefusedDepositIsAskedAgainInWhiteAndAWithdrawalInRed) {
  struct Case {
    const char* keys;
    const char* refusal;
    const char* question;
    const char* colourAfter;
  };
  for (const Case& c : {
           Case{"Y500\r", "You only have 400 in CASH.", "How much will you deposit? ", "15/0"},
           Case{"Y0\r1\r", "You only have 0 in the Bank.", "How much will you withdraw? ", "12/0"},
       }) {
    SCOPED_TRACE(c.keys);
    money(400, 0, 0);
    const std::size_t pauses = platform.sleeps().size();
    platform.type(c.keys);
    EXPECT_EQ(run([&] { bankVisit(g); }), Outcome::scriptExhausted);
    const int refused = screen.firstSeen(16, 40, c.refusal);
    ASSERT_GE(refused, 0);
    EXPECT_EQ(colorAt(screen.at(refused), 16, 40), "12/0");
    EXPECT_EQ(platform.sleeps().size(), pauses + 1);  // one long pause
    const std::string question = c.question;
    EXPECT_EQ(text(16, 40, static_cast<int>(question.size())), question);
    EXPECT_EQ(color(16, 40), c.colourAfter);
  }
}

// A typed amount is refused without a word only where it makes the cash, the
// bank balance or the debt larger in size than 1E+33; one that makes them
// smaller is judged as ever, however large the money is.
TEST_F(HongKongTest, AnAmountThatTakesABalanceBeyondTheBoundIsRefused) {
  struct Case {
    bool bank;  // the bank, else the moneylender
    float cash, bankBalance, debt;
    const char* keys;
    float cashAfter, bankAfter, debtAfter;
  };
  for (const Case& c : {
           // Ordinary moves beside a huge balance: repay 100, withdraw 5.
           Case{false, 400, 3.2e38f, 5000, "Y100\r0\r", 300, 3.2e38f, 4900},
           Case{true, 400, 3.2e38f, 0, "Y0\r5\r", 405, 3.2e38f, 0},
           Case{false, 1e37f, 0, 3.3e38f, "Y1E+37\r0\r", 0, 0, 3.2e38f},
           // A withdrawal of -3.2E+38 puts it into the bank: refused.
           Case{true, 400, 0, 0, "Y0\r-3.2E+38\r0\r", 400, 0, 0},
           // Up to the bound, and no further.
           Case{true, 2e33f, 0, 0, "Y2E+33\r1E+33\r0\r", 1e33f, 1e33f, 0},
           Case{false, 1e33f, 0, 0, "Y1.1E33\r5\r", 1e33f + 5, 0, 5},
           // Nothing is still an answer where the money is already too large.
           Case{true, 0, 3.3e38f, 3.2e38f, "Y0\r0\r", 0, 3.3e38f, 3.2e38f},
           Case{false, 0, 3.3e38f, 3.2e38f, "Y0\r0\r", 0, 3.3e38f, 3.2e38f},
       }) {
    SCOPED_TRACE(c.keys);
    money(c.cash, c.bankBalance, c.debt);
    platform.type(c.keys);
    if (c.bank) {
      EXPECT_EQ(run([&] { bankVisit(g); }), Outcome::returned);
    } else {
      chance.script({drawFor(0, 5)});
      EXPECT_EQ(run([&] { moneylender(g); }), Outcome::returned);
    }
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_EQ(g.state.cash, c.cashAfter);
    EXPECT_EQ(g.state.bankBalance, c.bankAfter);
    EXPECT_EQ(g.state.debt, c.debtAfter);
    EXPECT_LT(screen.firstOnRow(16, "You only have"), 0);
    EXPECT_LT(screen.firstOnRow(16, "HE WON'T LEND"), 0);
    if (c.bankAfter <= kLargestBalance && c.debtAfter <= kLargestBalance) {
      EXPECT_EQ(run([&] { monthlyStep(g); }), Outcome::returned);
    }
  }
}

// ---------------------------------------------------------------- retirement

TEST_F(HongKongTest, RetirementIsAskedFromAMillionInCashAndBankLessTheDebt) {
  struct Case {
    float cash, bank, debt, cargo;
    bool asked;
  };
  for (const Case& c : {
           Case{1'000'000, 0, 0, 0, true},
           Case{999'999, 0, 0, 0, false},
           Case{600'000, 400'000, 0, 0, true},
           Case{2'000'000, 0, 1'500'000, 0, false},
           Case{1'000'000, 5'000, 5'000, 0, true},
           Case{999'000, 0, 0, 1e6f, false},  // goods are worth nothing here
           Case{-1e6f, 0, -2e6f, 0, true},
           // Cash and bank together past single precision are more than a million.
           Case{3e38f, 3e38f, 0, 0, true},
           Case{-3e38f, -3e38f, 0, 0, false},
       }) {
    SCOPED_TRACE(c.cash);
    g.state.cash = c.cash;
    g.state.bankBalance = c.bank;
    g.state.debt = c.debt;
    g.state.aboard[opium] = g.state.warehouse[silk] = c.cargo;
    clearMemo(g);
    platform.type("N\r");
    EXPECT_EQ(run([&] { retirementCheck(g); }), Outcome::returned);
    if (c.asked) {
      EXPECT_EQ(text(15, 40, 24), "DO YOU WISH TO RETIRE? N");
      EXPECT_EQ(platform.keysLeft(), 0u);
    } else {
      expectMemoBlank();
      EXPECT_EQ(platform.keysLeft(), 2u);
      while (platform.pollKey()) {
      }
    }
  }
}

TEST_F(HongKongTest, OnlyATypedYOrLowerCaseYRetires) {
  g.state.cash = 2e6f;
  for (const char* answer : {"N", "n", "YES", "yes", "", "8", "Yy"}) {
    SCOPED_TRACE(answer);
    platform.type(std::string(answer) + "\r");
    EXPECT_EQ(run([&] { retirementCheck(g); }), Outcome::returned);
    EXPECT_TRUE(platform.tones().empty());
  }
  for (const char* answer : {"Y", "y", "  y  "}) {
    SCOPED_TRACE(answer);
    platform.type(std::string(answer) + "\r");
    // The banner, the siren and the play-again question are the game's end.
    EXPECT_EQ(run([&] { retirementCheck(g); }), Outcome::captainRetired);
    EXPECT_TRUE(platform.tones().empty());
  }
}

// ---------------------------------------------------------------- the visit

TEST_F(HongKongTest, TheVisitAsksInItsOrderAndDrawsTheShareThenTheRoll) {
  money(2e6f, 0, 20000);
  chance.script({drawFor(0, 100), drawFor(2, 5)});
  platform.type(
      "N\r"
      "NNN");
  EXPECT_EQ(run([&] { hongKongVisit(g); }), Outcome::returned);
  EXPECT_EQ(platform.keysLeft(), 0u);
  const int retire = screen.firstSeen(15, 40, "DO YOU WISH TO RETIRE? N");
  const int tinWo = screen.firstSeen(15, 40, "Tin Wo asks $ 0 donation for the", retire);
  const int threat = screen.firstOnRow(16, "ELDER BROTHER WU", tinWo);
  const int wu = screen.firstSeen(15, 40, "Do you have business with the elder", threat);
  const int bank = screen.firstSeen(16, 40, "Do you wish to visit the Bank?", wu);
  EXPECT_GE(retire, 0);
  EXPECT_GT(tinWo, retire);
  EXPECT_LT(threat, wu);
  EXPECT_GT(bank, wu);
  // Between Wu and the bank the memo is cleared.
  EXPECT_EQ(textAt(screen.at(bank), 15, 40, 39), kBlankMemo);
  EXPECT_EQ(g.state.cash, 2e6f);
}

}  // namespace
}  // namespace kl::test
