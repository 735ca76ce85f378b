/*
 * Tests the chance events of a port call by calling each event function directly, and the ship
 * trade and the robbery also through arrive and portMenu. A test sets the game state, scripts the
 * random draws in the order the code takes them, types any answers ahead, and lets run report how
 * the event ended. The checks then compare cash, guns, hold and ship size, and look for messages
 * in the recorded frames, since a message may be gone by the time the event returns. A draw or key
 * put in the wrong place would be taken for a different decision.
 */
#include "voyage/port_events.h"

#include <string>
#include <vector>

#include "market/port_menu.h"
#include "support/shown_game.h"
#include "voyage/voyage.h"

namespace kl::test {

namespace {

// GoogleTest builds a new fixture for each TEST_F but not for each case in a loop, so the loops
// clear the screen and set again the state their checks depend on.
class PortEventsTest : public ShownGameFixture {};

// ---------------------------------------------------------------- the gun

TEST_F(PortEventsTest, GunOfferAsksOnlyWhenTheCashPaysAndTheOneInFourComes) {
  struct Case {
    float cash;
    float priceDraw, kDraw;
    bool asked;
  };
  // The price is 501 plus the first draw, so 199 gives $700 and 999 gives $1500. Cash equal to the
  // price is enough. The second draw has to be 0: with 1 or 3 nothing is asked, even with $5000 in
  // hand.
  for (const Case& c : std::vector<Case>{
           {700, drawFor(199, 1000), drawFor(0, 4), true},   // cash exactly the price
           {699, drawFor(199, 1000), drawFor(0, 4), false},  // a dollar short
           {5000, drawFor(0, 1000), drawFor(1, 4), false},   // 2 of 1 to 4
           {5000, drawFor(0, 1000), drawFor(3, 4), false},
           {1500, drawFor(999, 1000), drawFor(0, 4), true},  // the dearest gun
       }) {
    SCOPED_TRACE(c.cash);
    screen.clear();
    g.state.cash = c.cash;
    g.state.guns = 0;
    g.state.holdCapacity = 50;
    chance.script({c.priceDraw, c.kDraw});
    platform.type("N");
    EXPECT_EQ(run([&] { gunOffer(g); }), Outcome::returned);
    EXPECT_EQ(screen.saw(16, 40, "DO YOU WISH TO BUY A SHIP'S GUN"), c.asked);
    // An unasked question leaves the typed N in the queue, which shows that the event read no key
    // at all.
    EXPECT_EQ(platform.keysLeft(), c.asked ? 0u : 1u);
    EXPECT_EQ(g.state.cash, c.cash);
    EXPECT_EQ(g.state.guns, 0);
    // Removes that leftover N, or the next case would find it ahead of its own key.
    platform.pollKey();
  }
}

TEST_F(PortEventsTest, GunOfferShowsThePriceAndOnlyNDeclines) {
  struct Case {
    std::string key;
    float hold;
    float cashAfter, gunsAfter, holdAfter;
    bool overburdened;
  };
  // A gun costs $700 of the $1000 and takes ten units of hold, 50 becoming 40. A hold of 10
  // therefore just fits and 9 does not. Whatever key is not N or n accepts, the space bar
  // included.
  for (const Case& c : std::vector<Case>{
           {"Y", 50, 300, 2, 40, false},
           {" ", 50, 300, 2, 40, false},
           {"3", 50, 300, 2, 40, false},
           {"N", 50, 1000, 1, 50, false},
           {"n", 50, 1000, 1, 50, false},
           {"Y", 10, 300, 2, 0, false},  // exactly room for one gun
           {"Y", 9, 1000, 1, 9, true},   // no room: nothing paid
           {"Y", -5, 1000, 1, -5, true},
       }) {
    SCOPED_TRACE(c.key + " " + std::to_string(c.hold));
    screen.clear();
    g.state.cash = 1000;
    g.state.guns = 1;
    g.state.holdCapacity = c.hold;
    chance.script({drawFor(199, 1000), drawFor(0, 4)});  // $700, offered
    platform.type(c.key);
    // Pauses add up over the cases of the loop, so each case counts its own by difference.
    const std::size_t sleepsBefore = platform.sleeps().size();
    EXPECT_EQ(run([&] { gunOffer(g); }), Outcome::returned);
    const int asked = screen.firstSeen(16, 40, "DO YOU WISH TO BUY A SHIP'S GUN");
    // A negative index means the question never appeared, and the test must stop before using it
    // to pick a frame.
    ASSERT_GE(asked, 0);
    EXPECT_EQ(textAt(screen.at(asked), 17, 40, 11), "FOR $ 700  ");
    EXPECT_EQ(g.state.cash, c.cashAfter);
    EXPECT_EQ(g.state.guns, c.gunsAfter);
    EXPECT_EQ(g.state.holdCapacity, c.holdAfter);
    EXPECT_EQ(screen.saw(16, 40, "  YOUR SHIP WOULD BE OVERBURDENED"), c.overburdened);
    // The refusal stays up for one pause; buying or declining takes none.
    EXPECT_EQ(platform.sleeps().size() - sleepsBefore, c.overburdened ? 1u : 0u);
    if (c.gunsAfter == 2) {
      // The panel shows the gun and the cash paid.
      EXPECT_EQ(text(7, 42, 9), "GUNS:  2 ");
      EXPECT_EQ(text(17, 8, 11), "$       300");
    }
    expectMemoBlank();
  }
}

TEST_F(PortEventsTest, EightAtTheGunOfferIsTheSaveQuestion) {
  g.state.cash = 1000;
  chance.script({drawFor(199, 1000), drawFor(0, 4)});
  // The 8 opens the save question instead of accepting the gun as another key would, and the N
  // answers that question and ends the program.
  platform.type("8N");
  EXPECT_EQ(run([&] { gunOffer(g); }), Outcome::programEnd);
  EXPECT_TRUE(screen.saw(15, 40, "Do you want to save, Y/N"));
  EXPECT_EQ(g.state.guns, 0);
}

// ---------------------------------------------------------------- the lieutenant

TEST_F(PortEventsTest, LieutenantComesOutsideHongKongWhileTheDonationIsUnpaid) {
  struct Case {
    float location, donationPaid;
    int k;
    bool comes;
  };
  // Of the draws 0 to 9, 8 and 9 bring him and 7 does not. The last two rows use 9, so it is the
  // port or the donation that keeps him away.
  for (const Case& c : std::vector<Case>{
           {2, 0, 8, true},
           {7, 0, 9, true},
           {2, 0, 7, false},
           {2, 0, 0, false},
           {1, 0, 9, false},  // never in Hong Kong
           {3, 1, 9, false},  // never while the donation is paid
       }) {
    SCOPED_TRACE(c.k);
    screen.clear();
    g.state.location = c.location;
    g.state.donationPaid = c.donationPaid;
    chance.script({drawFor(c.k, 10)});  // drawn every month
    const std::size_t sleepsBefore = platform.sleeps().size();
    EXPECT_EQ(run([&] { lieutenantVisit(g); }), Outcome::returned);
    const int i = screen.firstSeen(15, 40, "Man Chu has sent a Lieutenant.");
    EXPECT_EQ(i >= 0, c.comes);
    if (i >= 0) {
      // Read from the frame where the first line was found, so all three lines must stand on the
      // screen together.
      EXPECT_EQ(textAt(screen.at(i), 16, 40, 33), "He says his Admiral wishes to see");
      EXPECT_EQ(textAt(screen.at(i), 17, 40, 20), "TAI in HongKong NOW.");
      expectMemoBlank();
    }
    EXPECT_EQ(platform.sleeps().size() - sleepsBefore, c.comes ? 1u : 0u);
  }
}

// ---------------------------------------------------------------- a larger ship

TEST_F(PortEventsTest, ShipTradeIsOfferedOnlyWhenTheCashIsAboveThePrice) {
  // The price is $1000 plus the draw, here 0. Unlike the gun, cash equal to the price is not
  // enough: 1000 asks nothing, 1000.5 does.
  for (float cash : {1000.0f, 999.0f, 1000.5f}) {
    SCOPED_TRACE(cash);
    screen.clear();
    g.state.cash = cash;
    chance.script({drawFor(0, 500)});  // $1000
    platform.type("N");
    EXPECT_EQ(run([&] { shipTradeOffer(g); }), Outcome::returned);
    EXPECT_EQ(screen.saw(15, 40, "Do you wish to trade your ship"), cash > 1000);
    EXPECT_EQ(platform.keysLeft(), cash > 1000 ? 0u : 1u);
    platform.pollKey();
    EXPECT_EQ(g.state.cash, cash);
    EXPECT_EQ(g.state.shipSize, 50);
  }
}

TEST_F(PortEventsTest, ShipTradeAddsFiftyUnitsWhateverTheSizeAndOnlyNDeclines) {
  struct Case {
    std::string key;
    float size, hold;
    float cashAfter, sizeAfter, holdAfter;
  };
  // Size and free hold both grow by 50 units, so an overloaded hold of -3 becomes 47 and a ship of
  // 100 becomes 150. The price of $1499 leaves 1501 of the 3000.
  for (const Case& c : std::vector<Case>{
           {"Y", 50, 20, 1501, 100, 70},
           {"X", 100, -3, 1501, 150, 47},
           {"N", 50, 20, 3000, 50, 20},
           {"n", 50, 20, 3000, 50, 20},
       }) {
    SCOPED_TRACE(c.key);
    screen.clear();
    g.state.cash = 3000;
    g.state.shipSize = c.size;
    g.state.holdCapacity = c.hold;
    chance.script({drawFor(499, 500)});  // $1499
    platform.type(c.key);
    EXPECT_EQ(run([&] { shipTradeOffer(g); }), Outcome::returned);
    const int i = screen.firstSeen(15, 40, "Do you wish to trade your ship TAI");
    ASSERT_GE(i, 0);
    EXPECT_EQ(textAt(screen.at(i), 16, 40, 30), "for one with 50% more capacity");
    EXPECT_EQ(textAt(screen.at(i), 17, 40, 18), "by paying $ 1499  ");
    EXPECT_EQ(g.state.cash, c.cashAfter);
    EXPECT_EQ(g.state.shipSize, c.sizeAfter);
    EXPECT_EQ(g.state.holdCapacity, c.holdAfter);
    expectMemoBlank();
  }
}

TEST_F(PortEventsTest, ArrivalOffersTheShipTradeOnItsOneInFive) {
  g.state.cash = 5000;
  g.state.destination = 5;
  // Arrival draws for the offer first and for the price second; a first draw other than 1 would
  // end the visit without a question.
  chance.script({drawFor(1, 5),      // the one in five
                 drawFor(0, 500)});  // $1000
  platform.type("Y");
  EXPECT_EQ(run([&] { arrive(g); }), Outcome::returned);
  EXPECT_LT(screen.firstSeen(16, 40, "You have arrived at MANILA, TAI"),
            screen.firstSeen(15, 40, "Do you wish to trade your ship TAI"));
  EXPECT_EQ(g.state.shipSize, 100);
  EXPECT_EQ(g.state.cash, 4000);
}

// ---------------------------------------------------------------- robbery and police

TEST_F(PortEventsTest, RobberyTakesAShareOfTheCashAndSaysHowMuch) {
  struct Case {
    float cash;
    int kind, percent;
    float cashAfter;
    std::string news;
  };
  // Kinds 7, 8 and 9 are robberies. The loss is cut to whole dollars: half of 333.5 is 166.75, so
  // 166 goes and 167.5 stays, the odd half dollar included.
  for (const Case& c : std::vector<Case>{
           {1000, 7, 30, 700, "TODAY TAI WAS BEATEN UP AND ROBBED OF $ 300 CASH !!"},
           {1000, 9, 99, 10, "TODAY TAI WAS BEATEN UP AND ROBBED OF $ 990 CASH !!"},
           {1000, 8, 0, 1000, "TODAY TAI WAS BEATEN UP AND ROBBED OF $ 0 CASH !!"},
           {333.5f, 7, 50, 167.5f, "TODAY TAI WAS BEATEN UP AND ROBBED OF $ 166 CASH !!"},
       }) {
    SCOPED_TRACE(c.news);
    screen.clear();
    g.state.cash = c.cash;
    g.state.aboard[opium] = 5;  // a robbery leaves the opium alone
    chance.script({drawFor(c.kind, 10), drawFor(c.percent, 100)});
    EXPECT_EQ(run([&] { robberyOrPolice(g); }), Outcome::returned);
    EXPECT_EQ(g.state.cash, c.cashAfter);
    EXPECT_EQ(g.state.aboard[opium], 5);
    // Compares the whole list, so exactly one item may have run; the clear at the top of the loop
    // also drops the news of the case before.
    EXPECT_EQ(screen.news(), std::vector<std::string>{c.news});
  }
}

TEST_F(PortEventsTest, PoliceFineAndSeizeOnlyTheOpiumAboard) {
  struct Case {
    float aboard;
    int percent;
    float cashAfter;
    std::string news;
  };
  // Kind 6 is the police. The fine is a percentage of the cash, 10 of 1000 being $100, and a fine
  // of 0 does not spare the opium.
  for (const Case& c : std::vector<Case>{
           {12, 10, 900, "LOCAL POLICE SEIZE OPIUM AND FINE TAI $ 100!!"},
           {3, 0, 1000, "LOCAL POLICE SEIZE OPIUM AND FINE TAI $ 0!!"},  // still seized
       }) {
    SCOPED_TRACE(c.news);
    screen.clear();
    g.state.cash = 1000;
    g.state.aboard = {c.aboard, 2, 0, 0};
    g.state.warehouse[opium] = 40;
    // Free space is what the cargo leaves of 50: 36 with 12 opium and 2 silk. Seizing the opium
    // gives its 12 back, hence 48 in both cases.
    g.state.holdCapacity = 50 - c.aboard - 2;
    chance.script({drawFor(6, 10), drawFor(c.percent, 100)});
    EXPECT_EQ(run([&] { robberyOrPolice(g); }), Outcome::returned);
    EXPECT_EQ(g.state.cash, c.cashAfter);
    EXPECT_EQ(g.state.aboard[opium], 0);
    EXPECT_EQ(g.state.aboard[silk], 2);
    EXPECT_EQ(g.state.warehouse[opium], 40);
    EXPECT_EQ(g.state.holdCapacity, 48);
    EXPECT_EQ(screen.news(), std::vector<std::string>{c.news});
    // The panel already shows the hold emptied while the news runs.
    const int ticker = screen.firstSeen(16, 40, "**** NEWS FLASH ****");
    ASSERT_GE(ticker, 0);
    EXPECT_EQ(textAt(screen.at(ticker), 8, 47, 5), "    0");
    expectMemoBlank();
  }
}

TEST_F(PortEventsTest, PoliceWithoutOpiumAboardPassWithoutAWord) {
  g.state.cash = 1000;
  g.state.warehouse[opium] = 40;
  // A draw of 0 also means the police, who ignore the 40 opium in the warehouse.
  chance.script({drawFor(0, 10)});
  EXPECT_EQ(run([&] { robberyOrPolice(g); }), Outcome::returned);
  EXPECT_EQ(g.state.cash, 1000);
  EXPECT_TRUE(platform.tones().empty());
  // No tone and no recorded frame: the event must end before it shows or sounds anything.
  EXPECT_TRUE(screen.frames.empty());
}

TEST_F(PortEventsTest, PortMenuRobberyComesBeforeTheSwingAndTheRedraw) {
  g.state.cash = 1000;
  g.state.donationPaid = 1;
  chance
      .script({drawFor(0, 10),     // the port menu's 1 of 1 to 10
               drawFor(7, 10),     // a robbery
               drawFor(50, 100)})  // of half the cash
      .script({drawFor(1, 3), drawFor(1, 3), drawFor(1, 3), drawFor(1, 3)});
  // No key is typed, so the run stops when the menu waits for one, leaving its finished screen to
  // be checked.
  EXPECT_EQ(run([&] { portMenu(g); }), Outcome::scriptExhausted);
  // The menu clears the paid donation, which is what lets the lieutenant come again.
  EXPECT_EQ(g.state.donationPaid, 0);
  EXPECT_EQ(g.state.cash, 500);
  // The panel already shows the cash left after the robbery, so the redraw must come later than
  // the loss.
  EXPECT_EQ(text(17, 8, 11), "$       500");
  EXPECT_EQ(text(16, 40, 28), "Want to Buy, Sell, or Leave?");
}

}  // namespace
}  // namespace kl::test
