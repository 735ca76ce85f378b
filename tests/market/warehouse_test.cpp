/*
 * Plays transferCargo through its offer, the moves of each good to and from the warehouse, and its
 * ways out. It goes on to ask for a destination when no offer is due or the offer is declined,
 * which ends the month; after moves it returns to its caller. Most tests call it directly with
 * chosen stocks, and the last goes through the port menu to show both ways out in one visit.
 * Screens are recorded so that questions since overwritten can still be checked.
 */
#include "market/warehouse.h"

#include <array>
#include <string>

#include "market/port_menu.h"
#include "support/shown_game.h"

namespace kl::test {
namespace {

using Amounts = std::array<float, kGoodsCount>;

const std::string kOffer = "Do you wish to transfer cargo?";

class WarehouseTest : public ShownGameFixture {
 protected:
  // Sets both stocks and works the free hold out from the cargo, 50 less what is aboard, so the
  // three agree before any move.
  void stocks(Amounts aboard, Amounts stored) {
    g.state.aboard = aboard;
    g.state.warehouse = stored;
    g.state.holdCapacity = 50;
    for (float a : aboard) g.state.holdCapacity -= a;
  }
};

// The cases are Hong Kong with nothing held, then two other ports with cargo aboard and with goods
// stored. In each the key 3 goes straight to the destination question.
TEST_F(WarehouseTest, NoOfferOutsideHongKongOrWithNothingAnywhere) {
  struct Case {
    float location;
    Amounts aboard, stored;
  };
  for (const Case& c : {Case{1, {}, {}}, Case{2, {0, 0, 0, 5}, {}}, Case{7, {}, {1, 0, 0, 0}}}) {
    SCOPED_TRACE(c.location);
    // Drops the screens of the case before, so that -1 means the offer was not seen in this one.
    screen.clear();
    g.state.location = c.location;
    stocks(c.aboard, c.stored);
    platform.type("3");
    EXPECT_EQ(run([&] { transferCargo(g); }), Outcome::nextMonth);
    EXPECT_EQ(g.state.destination, 3);
    EXPECT_EQ(screen.firstSeen(16, 40, kOffer), -1);
  }
}

TEST_F(WarehouseTest, OnlyNAtTheOfferLeavesAndAnyOtherKeyStartsTheMoves) {
  for (const char* key : {"Y", "\r", "X", " ", "n"}) {
    SCOPED_TRACE(key);
    stocks({0, 0, 0, 10}, {});
    screen.clear();
    platform.type(key);
    EXPECT_EQ(run([&] { transferCargo(g); }), Outcome::scriptExhausted);
    const int offered = screen.firstSeen(16, 40, kOffer);
    // Must hold before the next line, which uses the value as an index.
    ASSERT_GE(offered, 0);
    EXPECT_EQ(colorAt(screen.at(offered), 16, 40), "15/0");
    // Made a string first, because comparing the pointers would compare addresses and not text.
    if (std::string(key) == "n") {
      EXPECT_EQ(text(16, 40, 22), "Where to now TAI ?....");
    } else {
      EXPECT_EQ(text(15, 40, 30), "Move how many units of GENERAL");
      EXPECT_EQ(text(16, 40, 18), "TO THE WAREHOUSE? ");
      EXPECT_EQ(color(16, 40), "15/0");
    }
  }
  // A stock below zero counts as something held.
  stocks({}, {0, -1, 0, 0});
  platform.type("N2");
  EXPECT_EQ(run([&] { transferCargo(g); }), Outcome::nextMonth);
  EXPECT_GE(screen.firstSeen(16, 40, kOffer), 0);
}

struct MoveCase {
  Amounts aboard, stored;
  const char* keys;  // after the offer's Y
  Amounts aboardAfter, storedAfter;
};

// A side is asked about only if its stock is not zero. With 10 aboard and 5 stored, 2.5 in leaves
// 7.5 on each side and 7.5 back gives 15 and 0. After -5 the sides are 15 and -5, so 0 is refused
// as more than -5, and -6 gives 9 and 1. An empty line or a text that is no number moves nothing.
TEST_F(WarehouseTest, MovesAreCheckedOnlyAgainstTheStockTheyComeFrom) {
  for (const MoveCase& c : {
           // All into the warehouse, and then the question to bring it back.
           MoveCase{{0, 0, 0, 10}, {}, "10\r\r", {0, 0, 0, 0}, {0, 0, 0, 10}},
           MoveCase{{0, 0, 0, 10}, {}, "\r", {0, 0, 0, 10}, {}},   // nothing: no question back
           MoveCase{{0, 0, 0, 10}, {}, "A\r", {0, 0, 0, 10}, {}},  // "A" is no amount here
           MoveCase{{0, 0, 0, 10}, {}, "11\r5\r\r", {0, 0, 0, 5}, {0, 0, 0, 5}},
           MoveCase{{0, 0, 0, 10}, {0, 0, 0, 5}, "2.5\r7.5\r", {0, 0, 0, 15}, {}},
           // A negative amount moves the other way, below zero if need be.
           MoveCase{{0, 0, 0, 10}, {0, 0, 0, 4}, "-4\r", {0, 0, 0, 14}, {}},
           // Then even nothing is more than the stock below zero.
           MoveCase{{0, 0, 0, 10}, {}, "-5\r0\r-6\r", {0, 0, 0, 9}, {0, 0, 0, 1}},
           MoveCase{{}, {0, 0, 0, 10}, "-3\r", {0, 0, 0, -3}, {0, 0, 0, 13}},
           // Aboard beyond the hold's space.
           MoveCase{{}, {0, 100, 0, 0}, "100\r", {0, 100, 0, 0}, {}},
           // Each good in its order; one with nothing anywhere is passed over.
           MoveCase{{1, 0, 0, 2}, {0, 0, 3, 0}, "1\r0\r0\r2\r0\r", {}, {1, 0, 3, 2}},
           // An amount whose results would not fit is refused like one too large.
           MoveCase{{0, 0, 0, 3e38f},
                    {0, 0, 0, 3e38f},
                    "1E39\r1E38\r0\r0\r",
                    {0, 0, 0, 3e38f},
                    {0, 0, 0, 3e38f}},
       }) {
    SCOPED_TRACE(c.keys);
    stocks(c.aboard, c.stored);
    platform.type(std::string("Y") + c.keys);
    EXPECT_EQ(run([&] { transferCargo(g); }), Outcome::returned);
    // Together with the plain return, this shows that exactly as many questions were asked as the
    // case has answers.
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_EQ(g.state.aboard, c.aboardAfter);
    EXPECT_EQ(g.state.warehouse, c.storedAfter);
    float held = 0;
    for (float a : c.aboardAfter) held += a;
    // The hold follows the cargo even below zero: 100 aboard leaves -50.
    EXPECT_FLOAT_EQ(g.state.holdCapacity, 50 - held);
  }
}

TEST_F(WarehouseTest, TheHoldFallsBelowZeroAndThePanelShowsEachMove) {
  stocks({}, {0, 100, 0, 0});
  platform.type("Y100\r");
  EXPECT_EQ(run([&] { transferCargo(g); }), Outcome::returned);
  EXPECT_EQ(text(7, 30, 10), "HOLD:  -50");
  EXPECT_EQ(text(9, 19, 6), "     0");
  EXPECT_EQ(text(9, 47, 5), "  100");
}

TEST_F(WarehouseTest, ARefusedMoveToTheWarehouseIsAskedOverTheOldAnswer) {
  stocks({0, 0, 0, 10}, {});
  platform.type("Y11\r");
  EXPECT_EQ(run([&] { transferCargo(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(text(15, 40, 30), "Move how many units of GENERAL");
  EXPECT_EQ(text(16, 40, 21), "TO THE WAREHOUSE? 11 ");
  EXPECT_EQ(con.cursorRow(), 16);
  // The prompt has 18 characters from column 40, so the cursor is back at 58, on the old answer's
  // first digit.
  EXPECT_EQ(con.cursorCol(), 58);
}

TEST_F(WarehouseTest, ARefusedMoveAboardClearsTheMemoAndTheQuestionsAfterAMoveAreCyan) {
  stocks({}, {0, 0, 4, 0});
  platform.type("Y5\r");
  EXPECT_EQ(run([&] { transferCargo(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(row(15, 40, 78), "Move how many units of ARMS" + std::string(12, ' '));
  EXPECT_EQ(row(16, 40, 78), "ABOARD THE SHIP? " + std::string(22, ' '));
  EXPECT_EQ(color(16, 40), "15/0");
  // A move redraws the panel, which leaves cyan for the questions after it.
  stocks({0, 1, 0, 1}, {});
  // The empty answer for silk still counts as a move, of nothing, and redraws the panel. Silk has
  // none stored, so general is asked about next.
  platform.type("Y\r");
  EXPECT_EQ(run([&] { transferCargo(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(text(16, 40, 18), "TO THE WAREHOUSE? ");
  EXPECT_EQ(color(16, 40), "3/0");
}

TEST_F(WarehouseTest, AfterTheMovesTheMenuAsksAgainAndOnlyNLets) {
  stocks({0, 0, 0, 10}, {});
  // The first L takes the offer, stores 10 and brings nothing back, which returns to the menu. The
  // second L declines the offer and sails to 2.
  platform.type(
      "LY10\r\r"
      "LN2");
  EXPECT_EQ(run([&] { menuQuestion(g); }), Outcome::nextMonth);
  const int moved = screen.firstSeen(16, 40, "ABOARD THE SHIP? ");
  // The search starts at the move's screen, since the menu was also shown before it.
  const int menu = screen.firstSeen(16, 40, "Want to Buy, Sell, or Leave?", moved);
  ASSERT_GE(menu, 0);
  EXPECT_EQ(colorAt(screen.at(menu), 16, 40), "15/0");
  EXPECT_GE(screen.firstSeen(16, 40, kOffer, menu), 0);
  EXPECT_EQ(g.state.warehouse[general], 10);
  EXPECT_EQ(g.state.destination, 2);
}

}  // namespace
}  // namespace kl::test
