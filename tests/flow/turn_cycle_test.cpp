/*
 * Checks the monthly step on its own and then whole passes of turnCycle, with the clock, the
 * random draws and the keys all scripted. The draws must be queued in the order the cycle takes
 * them, month by month. The cycle is left when the keys run out, and the tests then read the final
 * state and look back through the recorded screens for those that have since been replaced.
 */
#include "flow/turn_cycle.h"

#include <vector>

#include "screen/main_screen.h"
#include "support/game_fixture.h"
#include "support/hong_kong.h"

namespace kl::test {
namespace {

class TurnCycleTest : public GameFixture {
 protected:
  std::vector<Grid> shown;

  void SetUp() override {
    newGame();
    // Seconds 38: the clock digit 8 keeps the prices and no port news comes.
    platform.setClock(10, 0, 38);
    // Set after newGame, so the list starts with what the test itself shows.
    platform.onShow = [this](const Grid& grid) { shown.push_back(grid); };
  }

  // The first screen shown with the text at the place, or nullptr.
  const Grid* firstShown(int r, int c, const std::string& what) const {
    // The pointer goes into the list, so it must be used before the game runs on: another show can
    // move the grids.
    for (const Grid& grid : shown)
      if (textAt(grid, r, c, static_cast<int>(what.size())) == what) return &grid;
    return nullptr;
  }
};

// Debt grows by a tenth and the bank by a 24th, both cut to whole dollars: 9 becomes 9.9 and stays
// 9, while 24 becomes 25. Month 12 turns into month 1 of the next year.
TEST_F(TurnCycleTest, MonthlyStepChargesInterestAndAdvancesTheDate) {
  struct Case {
    float bank, debt, month, year;
    float bankAfter, debtAfter, monthAfter, yearAfter;
  };
  for (const Case& c : std::vector<Case>{
           {0, 5000, 1, 1850, 0, 5500, 2, 1850},
           {23, 9, 5, 1850, 23, 9, 6, 1850},  // too little to earn or grow
           {24, 10, 11, 1850, 25, 11, 12, 1850},
           {240, 0, 12, 1850, 250, 0, 1, 1851},
           {100000, 123457, 3, 1999, 104166, 135802, 4, 1999},
       }) {
    SCOPED_TRACE(c.bank);
    g.state.bankBalance = c.bank;
    g.state.debt = c.debt;
    g.state.month = c.month;
    g.state.year = c.year;
    monthlyStep(g);
    EXPECT_EQ(g.state.bankBalance, c.bankAfter);
    EXPECT_EQ(g.state.debt, c.debtAfter);
    EXPECT_EQ(g.state.month, c.monthAfter);
    EXPECT_EQ(g.state.year, c.yearAfter);
  }
}

TEST_F(TurnCycleTest, DebtGrowsMonthByMonthCutToWholeDollars) {
  std::vector<float> debts;
  for (int i = 0; i < 4; ++i) {
    monthlyStep(g);
    debts.push_back(g.state.debt);
  }
  // The cut is made each month and the next builds on it: 6655 grows to 7320.5 and is kept as
  // 7320.
  EXPECT_EQ(debts, (std::vector<float>{5500, 6050, 6655, 7320}));
}

TEST_F(TurnCycleTest, InterestBeyondSinglePrecisionIsAnOverflow) {
  g.state.debt = 3.2e38f;
  EXPECT_EQ(run([&] { monthlyStep(g); }), Outcome::failure);
  EXPECT_EQ(failureMessage, "Overflow");
  // Puts the debt back to normal; otherwise it would overflow again and hide the bank's own
  // overflow.
  newGame();
  g.state.bankBalance = 3.3e38f;
  EXPECT_EQ(run([&] { monthlyStep(g); }), Outcome::failure);
  EXPECT_EQ(failureMessage, "Overflow");
}

TEST_F(TurnCycleTest, StartNextMonthAbandonsTheMonth) {
  EXPECT_EQ(run([] { startNextMonth(); }), Outcome::nextMonth);
}

TEST_F(TurnCycleTest, AWholeMonthFromHongKongToShanghai) {
  drawMainScreen(g);
  // The panel shows the old debt before the cycle, so 5500 later proves that the step ran and was
  // redrawn.
  EXPECT_EQ(text(16, 25, 11), "$      5000");
  chance.script(quietHongKong()).script(quietPortMonth());
  chance.script(quietVoyage()).script(quietPortMonth());
  platform.type(kDeclineHongKong + "L2");
  EXPECT_EQ(run([&] { turnCycle(g); }), Outcome::scriptExhausted);

  // The first pass: one month on, in port, asked where to.
  const Grid* asked = firstShown(16, 40, "Where to now TAI ?....");
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(textAt(*asked, 2, 7, 9), " 2 - 1850");
  EXPECT_EQ(textAt(*asked, 16, 25, 11), "$      5500");
  EXPECT_EQ(textAt(*asked, 2, 68, 9), "HONGKONG ");

  // The second pass: the arrival, then the port menu of Shanghai.
  const Grid* arrived = firstShown(16, 40, "You have arrived at SHANGHAI, TAI");
  ASSERT_NE(arrived, nullptr);
  EXPECT_EQ(textAt(*arrived, 2, 68, 9), "SHANGHAI ");
  EXPECT_EQ(g.state.location, 2);
  EXPECT_EQ(g.state.month, 3);
  EXPECT_EQ(g.state.debt, 6050);
  EXPECT_EQ(text(16, 40, 28), "Want to Buy, Sell, or Leave?");
  EXPECT_EQ(text(2, 7, 9), " 3 - 1850");
}

TEST_F(TurnCycleTest, AnExtraMonthAtSeaRunsTwoMonthlyStepsBeforeThePort) {
  // A further month at sea; the ship then counts as arrived, in port.
  chance.script({drawFor(9, 10)}).script(quietPortMonth());
  // Place 8 is the sea and 3 is Kowloon.
  g.state.location = 8;
  g.state.destination = 3;
  g.state.month = 5;
  drawMainScreen(g);
  EXPECT_EQ(run([&] { turnCycle(g); }), Outcome::scriptExhausted);
  // Two steps: month 5 becomes 7, and 5000 becomes 5500, then 6050.
  EXPECT_EQ(g.state.month, 7);
  EXPECT_EQ(g.state.debt, 6050);
  EXPECT_EQ(g.state.location, 3);
  EXPECT_EQ(firstShown(16, 40, "You have arrived"), nullptr);
  EXPECT_EQ(text(16, 40, 28), "Want to Buy, Sell, or Leave?");
  EXPECT_EQ(text(2, 68, 9), "KOWLOON  ");
}

}  // namespace
}  // namespace kl::test
