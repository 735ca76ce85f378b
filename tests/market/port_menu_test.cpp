#include "market/port_menu.h"

#include <array>
#include <limits>
#include <string>
#include <utility>

#include "support/game_fixture.h"

namespace kl::test {
namespace {

using Amounts = std::array<float, kGoodsCount>;

const std::string kMenu = "Want to Buy, Sell, or Leave?";

class PortMenuTest : public GameFixture {
 protected:
  void SetUp() override { newGame(); }

  // Plays the menu question on the keys until they run out.
  Outcome play(std::string_view keys) {
    platform.type(keys);
    return run([&] { menuQuestion(g); });
  }

  void expectMenuQuestionWaiting() {
    EXPECT_EQ(text(16, 40, 28), kMenu);
    EXPECT_EQ(color(16, 40), "15/0");
  }
};

TEST_F(PortMenuTest, EntrySwingsThePricesAndShowsThemBeforeTheQuestion) {
  g.state.donationPaid = 1;
  chance.script({drawFor(1, 10),   // 2 of 1 to 10: no robbery
                 drawFor(0, 3),    // the swing: opium halved,
                 drawFor(1, 3),    // silk and arms kept,
                 drawFor(1, 3),    //
                 drawFor(0, 3)});  // general halved
  EXPECT_EQ(run([&] { portMenu(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(g.state.price, (Amounts{7500, 1300, 150, 5}));
  EXPECT_EQ(g.state.donationPaid, 1);
  EXPECT_EQ(text(8, 68, 10), "$  7500.00");
  EXPECT_EQ(text(11, 68, 10), "$     5.00");
  expectMenuQuestionWaiting();
}

TEST_F(PortMenuTest, EntryDrawOfOneForgetsTheDonation) {
  g.state.donationPaid = 1;
  chance.script({drawFor(0, 10),    // 1 of 1 to 10
                 drawFor(0, 10)});  // the police, who find no opium
  chance.script({drawFor(1, 3), drawFor(1, 3), drawFor(1, 3), drawFor(1, 3)});  // the swing
  EXPECT_EQ(run([&] { portMenu(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(g.state.donationPaid, 0);
}

TEST_F(PortMenuTest, OtherKeysAskTheMenuQuestionAgain) {
  EXPECT_EQ(play("XQ1\r"), Outcome::scriptExhausted);
  EXPECT_EQ(g.state.cash, 400);
  expectMenuQuestionWaiting();
}

TEST_F(PortMenuTest, ItemQuestionsWaitForAGood) {
  for (auto [keys, question] : {std::pair{"B", "Buy what item..?"},
                                {"bX", "Buy what item..?"},
                                {"S", "Sell what item..?"},
                                {"S1", "Sell what item..?"}}) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(play(keys), Outcome::scriptExhausted);
    EXPECT_EQ(row(16, 40, 78), question + std::string(39 - std::string(question).size(), ' '));
  }
}

TEST_F(PortMenuTest, BuyQuestionShowsWhatTheCashAffords) {
  g.state.cash = 45000;
  EXPECT_EQ(play("BO"), Outcome::scriptExhausted);
  EXPECT_EQ(row(15, 40, 78), "Buy how much OPIUM" + std::string(21, ' '));
  EXPECT_EQ(text(16, 40, 21), "(YOU CAN AFFORD 3 )? ");
  EXPECT_EQ(color(16, 40), "10/0");
  EXPECT_EQ(color(16, 54), "10/0");
  for (int col : {55, 56, 57}) EXPECT_EQ(color(16, col), "12/0") << col;
  EXPECT_EQ(color(16, 58), "10/0");
  EXPECT_EQ(color(16, 59), "15/0");
  EXPECT_EQ(con.cursorRow(), 16);
  EXPECT_EQ(con.cursorCol(), 61);
}

// A price the clock's digits 8 and 9 let drift to nearly nothing: the cash
// may pay for more units than the numbers hold, and then it is as many as
// they do, for the question and for "A".
TEST_F(PortMenuTest, APriceNearNothingAffordsAsManyAsTheNumbersHold) {
  const float kMost = std::numeric_limits<float>::max();
  const struct {
    float cash, price;
    const char* shown;
  } cases[] = {
      {400, 6.194143e-8f, "(YOU CAN AFFORD 6.457714E+09 )? "},
      {1e33f, 6.194143e-8f, "(YOU CAN AFFORD 3.402823E+38 )? "},
      {1000, std::numeric_limits<float>::denorm_min(), "(YOU CAN AFFORD 3.402823E+38 )? "},
      {-9.99e32f, 1e-10f, "(YOU CAN AFFORD-3.402823E+38 )? "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    g.state = {};
    newGame();
    g.state.cash = c.cash;
    g.state.price[general] = c.price;
    EXPECT_EQ(play("BG"), Outcome::scriptExhausted);
    EXPECT_EQ(text(16, 40, 39), c.shown + std::string(39 - std::string(c.shown).size(), ' '));
  }
  g.state = {};
  newGame();
  g.state.cash = 1000;
  g.state.price[general] = std::numeric_limits<float>::denorm_min();
  EXPECT_EQ(play("BGA\r"), Outcome::scriptExhausted);
  EXPECT_EQ(g.state.aboard[general], kMost);
  EXPECT_EQ(g.state.holdCapacity, -kMost);
  EXPECT_EQ(g.state.cash, 1000);
  EXPECT_EQ(text(11, 68, 10), "$     0.00");
  expectMenuQuestionWaiting();
}

TEST_F(PortMenuTest, RefusedBuyAsksAgainOverTheOldAnswer) {
  // Not cleared first: the refused 41 stays behind the new "? ".
  EXPECT_EQ(play("BG41\r"), Outcome::scriptExhausted);
  EXPECT_EQ(text(16, 40, 24), "(YOU CAN AFFORD 40 )? 41");
  EXPECT_EQ(con.cursorCol(), 62);
}

TEST_F(PortMenuTest, RefusedSellClearsTheMemoAndAsksAgain) {
  g.state.aboard[general] = 10;
  EXPECT_EQ(play("SG11\r"), Outcome::scriptExhausted);
  EXPECT_EQ(row(16, 40, 78), "Sell how much GENERAL? " + std::string(16, ' '));
  EXPECT_EQ(row(17, 1, 10), std::string(10, ' '));
  EXPECT_EQ(con.cursorCol(), 63);
}

struct DealCase {
  const char* keys;
  float cash;
  Amounts aboard;
  float holdCapacity;
};

// From a new game: 400 in cash, the hold empty with 50 free, row 1 prices.
TEST_F(PortMenuTest, BuyingPaysForWhatComesAboard) {
  const DealCase cases[] = {
      {"BGA\r", 0, {0, 0, 0, 40}, 10},
      {"bga\r", 0, {0, 0, 0, 40}, 10},
      {"BG2.5\r", 375, {0, 0, 0, 2.5f}, 47.5f},
      {"BG40\r", 0, {0, 0, 0, 40}, 10},            // the cost equals the cash
      {"BG41\r-1\r20\r", 200, {0, 0, 0, 20}, 30},  // too dear, negative
      {"BG1E38\r1E39\r-1E39\r1\r", 390, {0, 0, 0, 1}, 49},
      {"BG\r", 400, {0, 0, 0, 0}, 50},     // an empty line deals nothing
      {"BGXYZ\r", 400, {0, 0, 0, 0}, 50},  // and so does a non-number
      {"BOA\r", 400, {0, 0, 0, 0}, 50},    // opium is dearer than the cash
      {"BXAA\r", 100, {0, 0, 2, 0}, 48},   // the key A picks arms, the text A all
      {"BG5\rBS0.1\r", 220, {0, 0.1f, 0, 5}, 44.9f},
  };
  for (const DealCase& c : cases) {
    SCOPED_TRACE(c.keys);
    g.state = {};
    newGame();
    EXPECT_EQ(play(c.keys), Outcome::scriptExhausted);
    EXPECT_FLOAT_EQ(g.state.cash, c.cash);
    EXPECT_EQ(g.state.aboard, c.aboard);
    EXPECT_FLOAT_EQ(g.state.holdCapacity, c.holdCapacity);
    expectMenuQuestionWaiting();
  }
}

TEST_F(PortMenuTest, BuyingBeyondTheHoldLeavesItsSpaceBelowZero) {
  g.state.cash = 1000;
  EXPECT_EQ(play("BG60\r"), Outcome::scriptExhausted);
  EXPECT_EQ(g.state.holdCapacity, -10);
  EXPECT_EQ(text(7, 30, 10), "HOLD:  -10");
}

// Ten general and one arms aboard, 39 free, 400 in cash.
TEST_F(PortMenuTest, SellingPaysForWhatGoesAshore) {
  const DealCase cases[] = {
      {"SGA\r", 500, {0, 0, 1, 0}, 49},
      {"SGa\r", 500, {0, 0, 1, 0}, 49},
      {"SG2.5\r", 425, {0, 0, 1, 7.5f}, 41.5f},
      {"SG10\r", 500, {0, 0, 1, 0}, 49},
      {"SG11\r-1\r1E38\r1E39\r-1E39\r3\r", 430, {0, 0, 1, 7}, 42},
      {"SG\r", 400, {0, 0, 1, 10}, 39},
      {"SGXYZ\r", 400, {0, 0, 1, 10}, 39},
      {"SOA\r", 400, {0, 0, 1, 10}, 39},  // nothing aboard sells nothing
      {"SAA\r", 550, {0, 0, 0, 10}, 40},
  };
  for (const DealCase& c : cases) {
    SCOPED_TRACE(c.keys);
    g.state = {};
    newGame();
    g.state.aboard = {0, 0, 1, 10};
    g.state.holdCapacity = 39;
    EXPECT_EQ(play(c.keys), Outcome::scriptExhausted);
    EXPECT_FLOAT_EQ(g.state.cash, c.cash);
    EXPECT_EQ(g.state.aboard, c.aboard);
    EXPECT_FLOAT_EQ(g.state.holdCapacity, c.holdCapacity);
    expectMenuQuestionWaiting();
  }
}

// Stocks as large as the warehouse's negative moves can make them. A deal
// whose cash, stock or free hold would not fit is refused like any other
// refused amount, and so is "A" for one: the game goes on.
TEST_F(PortMenuTest, DealsWhoseResultsWouldNotFitAreRefused) {
  struct Case {
    const char* keys;
    float cash;
    Amounts aboard;
    float holdCapacity;  // all three are the same after the refusals and a 0
  };
  const Case cases[] = {
      {"SO1E38\rA\r0\r", 400, {1e38f, 0, 0, 0}, 0},      // 1.5E42 in cash
      {"SG1E37\r0\r", 400, {0, 0, 0, 1e37f}, 3.4e38f},   // the free hold
      {"BG1E37\rA\r0\r", 3e38f, {0, 0, 0, 3.4e38f}, 0},  // the stock aboard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    g.state.cash = c.cash;
    g.state.aboard = c.aboard;
    g.state.holdCapacity = c.holdCapacity;
    EXPECT_EQ(play(c.keys), Outcome::scriptExhausted);
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_FLOAT_EQ(g.state.cash, c.cash);
    EXPECT_EQ(g.state.aboard, c.aboard);
    EXPECT_FLOAT_EQ(g.state.holdCapacity, c.holdCapacity);
    expectMenuQuestionWaiting();
  }
}

TEST_F(PortMenuTest, DealRedrawsTheStatusPanel) {
  EXPECT_EQ(play("BG3\r"), Outcome::scriptExhausted);
  EXPECT_EQ(text(11, 47, 5), "    3");
  EXPECT_EQ(text(17, 8, 11), "$       370");
  EXPECT_EQ(row(15, 40, 78), std::string(39, ' '));
}

TEST_F(PortMenuTest, OverloadedShipStaysAtTheMenu) {
  g.state.holdCapacity = -1;
  g.state.location = 2;
  // Refused again and again without the stack growing.
  EXPECT_EQ(play("LLL"), Outcome::scriptExhausted);
  EXPECT_EQ(g.state.location, 2);
  expectMenuQuestionWaiting();
}

}  // namespace
}  // namespace kl::test
