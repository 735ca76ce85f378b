#include "voyage/voyage.h"

#include <string>

#include "support/shown_game.h"

namespace kl::test {
namespace {

class VoyageTest : public ShownGameFixture {
 protected:
  bool everOnRow(int r, const std::string& what) const { return screen.firstOnRow(r, what) >= 0; }
  void blownOffCourse(int port);
  // A month at sea that the pirates leave alone (the clock is not at 30).
  Outcome sail() {
    return run([&] {
      EXPECT_EQ(pirateAttackCheck(g), 0);
      seaTurn(g);
    });
  }
};

// ---------------------------------------------------------------- leaving port

TEST_F(VoyageTest, OverloadedShipIsRefusedWithABlinkingWarning) {
  g.state.holdCapacity = -1;
  platform.type("2");
  EXPECT_EQ(run([&] { leavePort(g); }), Outcome::returned);
  int i = screen.firstSeen(16, 40, "       YOUR SHIP IS OVERLOADED!");
  ASSERT_GE(i, 0);
  EXPECT_EQ(colorAt(screen.at(i), 16, 47), "4/0 blink");
  ASSERT_EQ(platform.sleeps().size(), 1u);  // one medium pause
  expectMemoBlank();
  EXPECT_EQ(platform.keysLeft(), 1u);  // no destination asked
  EXPECT_EQ(g.state.location, 1);
  EXPECT_EQ(g.state.destination, 0);
}

TEST_F(VoyageTest, NoFreeSpaceAtAllStillSails) {
  g.state.holdCapacity = 0;
  platform.type("2");
  EXPECT_EQ(run([&] { leavePort(g); }), Outcome::nextMonth);
  EXPECT_EQ(g.state.location, 8);
  EXPECT_EQ(g.state.destination, 2);
  EXPECT_EQ(text(2, 68, 9), "at Sea   ");
  EXPECT_EQ(color(2, 68), "15/4");
  EXPECT_GE(screen.firstSeen(16, 40, "Where to now TAI ?...."), 0);
}

TEST_F(VoyageTest, KeysThatAreNotAnotherPortAskAgain) {
  // The port the ship lies in, 0, 9, a letter, Enter, Escape: each is asked
  // again, and the next port key is taken.
  for (std::string wrong : {"1", "0", "9", "X", "\r", "\x1b", "."}) {
    SCOPED_TRACE(wrong);
    screen.clear();
    g.state.location = 1;
    g.state.destination = 0;
    platform.type(wrong + "7");
    EXPECT_EQ(run([&] { leavePort(g); }), Outcome::nextMonth);
    EXPECT_EQ(g.state.destination, 7);
    EXPECT_EQ(g.state.location, 8);
    EXPECT_EQ(platform.keysLeft(), 0u);
  }
}

TEST_F(VoyageTest, TheCurrentPortShowsAtSeaAndAsksAgain) {
  g.state.location = 3;
  platform.type("3");
  EXPECT_EQ(run([&] { leavePort(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(text(2, 68, 9), "at Sea   ");
  EXPECT_EQ(color(2, 76), "15/4");
  EXPECT_EQ(text(16, 40, 22), "Where to now TAI ?....");
  EXPECT_EQ(g.state.location, 3);
  EXPECT_EQ(g.state.destination, 0);
  // From another port, Hong Kong is a destination like any other.
  platform.type("1");
  EXPECT_EQ(run([&] { leavePort(g); }), Outcome::nextMonth);
  EXPECT_EQ(g.state.destination, 1);
}

TEST_F(VoyageTest, EightAtTheDestinationQuestionIsTheSaveQuestion) {
  platform.type("8");
  EXPECT_EQ(run([&] { leavePort(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(text(15, 40, 24), "Do you want to save, Y/N");
  EXPECT_EQ(g.state.location, 1);
  platform.type("8N");
  EXPECT_EQ(run([&] { leavePort(g); }), Outcome::programEnd);
  EXPECT_EQ(g.state.location, 1);
  EXPECT_EQ(g.state.destination, 0);
}

// ---------------------------------------------------------------- at sea

TEST_F(VoyageTest, ExtraMonthAtSeaSkipsStormAndArrival) {
  chance.script({drawFor(9, 10)});  // nine of ten: a further month
  g.state.location = 8;
  g.state.destination = 4;
  EXPECT_EQ(sail(), Outcome::nextMonth);
  EXPECT_EQ(g.state.location, 4);
  EXPECT_FALSE(everOnRow(16, "You have arrived"));
  EXPECT_TRUE(platform.sleeps().empty());
  expectMemoBlank();
}

TEST_F(VoyageTest, OrdinaryVoyageArrivesAndShowsThePort) {
  chance.script({drawFor(8, 10),    // no further month
                 drawFor(95, 100),  // no storm
                 drawFor(2, 5)});   // no ship offer
  g.state.location = 8;
  g.state.destination = 6;
  EXPECT_EQ(sail(), Outcome::returned);
  EXPECT_EQ(g.state.location, 6);
  int i = screen.firstSeen(16, 40, "You have arrived at SINGAPORE, TAI");
  ASSERT_GE(i, 0);
  EXPECT_EQ(textAt(screen.at(i), 2, 68, 9), "SINGAPORE");
  EXPECT_EQ(colorAt(screen.at(i), 2, 68), "15/4");
  EXPECT_FALSE(everOnRow(16, "STORM"));
  EXPECT_EQ(platform.sleeps().size(), 1u);
  expectMemoBlank();
}

TEST_F(VoyageTest, ArrivalPadsAShortNameToNineOnThePanel) {
  chance.script({drawFor(0, 5)});  // no ship offer
  con.setCursor(2, 68);
  con.printText("XXXXXXXXXX");
  g.state.destination = 2;
  arrive(g);
  EXPECT_EQ(text(2, 68, 10), "SHANGHAI X");  // nine cells, no more
  EXPECT_EQ(color(2, 76), "15/4");
}

// ---------------------------------------------------------------- storms

TEST_F(VoyageTest, StormThatSinksTheShipEndsTheGame) {
  chance.script({drawFor(96, 100),    // a storm
                 drawFor(75, 100)});  // that sinks the ship
  g.state.destination = g.state.location = 5;
  EXPECT_EQ(run([&] { stormCheck(g); }), Outcome::shipLost) << failureMessage;
  EXPECT_GE(screen.firstSeen(16, 40, "A STORM IS APPROACHING, TAI!!"), 0);
  EXPECT_TRUE(everOnRow(16, "MAJOR STORM AT SEA SINKS TAI"));
  EXPECT_TRUE(everOnRow(16, "SINKS TAI THE TRADER"));
  EXPECT_FALSE(everOnRow(17, "Hurray"));
  EXPECT_TRUE(g.state.newsText.empty());
  EXPECT_EQ(platform.tones().size(), 52u);  // the news siren
}

TEST_F(VoyageTest, StormWeatheredKeepsBothLinesThenGoesOn) {
  chance.script({drawFor(96, 100),  // a storm
                 drawFor(74, 100),  // weathered
                 drawFor(3, 5)});   // on course
  g.state.destination = g.state.location = 5;
  EXPECT_EQ(run([&] { stormCheck(g); }), Outcome::returned);
  int i = screen.firstSeen(17, 40, "Hurray!! WE MADE IT!!");
  ASSERT_GE(i, 0);
  EXPECT_EQ(textAt(screen.at(i), 16, 40, 29), "A STORM IS APPROACHING, TAI!!");
  EXPECT_EQ(g.state.location, 5);
  EXPECT_EQ(g.state.destination, 5);
  EXPECT_EQ(platform.sleeps().size(), 2u);
  expectMemoBlank();
}

// The ship bound for Kowloon is blown to a port or, by the same chance, to
// Kowloon itself: the message shows either way.
void VoyageTest::blownOffCourse(int port) {
  screen.clear();
  chance.script({drawFor(96, 100),        // a storm
                 drawFor(74, 100),        // weathered
                 drawFor(4, 5),           // off course
                 drawFor(port - 1, 7)});  // to this port
  const auto p = static_cast<float>(port);
  g.state.location = 8;
  g.state.destination = 3;
  EXPECT_EQ(run([&] { stormCheck(g); }), Outcome::returned);
  EXPECT_EQ(g.state.location, p);
  EXPECT_EQ(g.state.destination, p);
  const std::string name = portName(g.state, p);
  int i = screen.firstSeen(16, 40, "We've been blown off course to");
  ASSERT_GE(i, 0);
  EXPECT_EQ(textAt(screen.at(i), 17, 40, static_cast<int>(name.size())), name);
  expectMemoBlank();
}

TEST_F(VoyageTest, StormBlowsTheShipToAnotherPort) {
  for (int port : {1, 6, 7}) {
    SCOPED_TRACE(port);
    blownOffCourse(port);
  }
}
TEST_F(VoyageTest, StormBlowsTheShipToTheChosenPortAndSaysSo) {
  blownOffCourse(3);
}

TEST_F(VoyageTest, BlownOffCourseArrivesAtTheNewPort) {
  chance.script({drawFor(0, 10),    // no further month
                 drawFor(99, 100),  // a storm
                 drawFor(0, 100),   // weathered
                 drawFor(4, 5),     // off course
                 drawFor(6, 7),     // to Djakarta
                 drawFor(4, 5)});   // no ship offer
  g.state.location = 8;
  g.state.destination = 2;
  EXPECT_EQ(sail(), Outcome::returned);
  EXPECT_EQ(g.state.location, 7);
  EXPECT_GE(screen.firstSeen(16, 40, "You have arrived at DJAKARTA, TAI"), 0);
  EXPECT_EQ(text(2, 68, 9), "DJAKARTA ");
  // Storm, hurray, blown (short, then medium), arrival.
  EXPECT_EQ(platform.sleeps().size(), 5u);
}

}  // namespace
}  // namespace kl::test
