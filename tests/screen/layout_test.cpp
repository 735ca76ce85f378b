#include "screen/layout.h"

#include <functional>
#include <string>
#include <vector>

#include "screen/main_screen.h"
#include "support/shown_game.h"
#include "voyage/port_events.h"
#include "voyage/voyage.h"

namespace kl::test {
namespace {

// The longest name every message shows whole, a longer one, and one as long
// as a memo line.
const std::string kFitsEverywhere = "CHRISTOP";
const std::string kTwelve = "CHRISTOPHERX";
const std::string kWholeLine = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKL";

class MemoLineTest : public ShownGameFixture {
 protected:
  Grid drawn;  // the main screen before the message

  void SetUp() override {
    ShownGameFixture::SetUp();
    drawMainScreen(g);
    drawn = con.grid();
    screen.clear();
  }

  // Whether rows 13 to 23, the memo lines' insides apart, are as drawn: the
  // financial box, the memo box's frame and the ports below, on every screen.
  ::testing::AssertionResult boxesKept() const {
    for (std::size_t i = 0; i < screen.frames.size(); ++i) {
      const Grid& grid = screen.frames[i];
      for (int r = 13; r <= 23; ++r)
        for (int c = 1; c <= kCols; ++c) {
          const bool memoInside = r >= 15 && r <= 17 && c >= 39 && c <= 78;
          if (!memoInside && !(grid.at(r, c) == drawn.at(r, c)))
            return ::testing::AssertionFailure()
                   << "screen " << i << ", row " << r << ": " << rowText(grid, r);
        }
    }
    return ::testing::AssertionSuccess();
  }
};

// Every message with the name in a memo line: a long name is cut at the box's
// right edge, column 78, and nothing outside the memo lines changes.
TEST_F(MemoLineTest, ALongNameIsCutAtTheBoxsEdge) {
  struct Case {
    const char* what;
    int line;
    std::function<std::string(const std::string& name)> message;
    std::function<void()> shows;
    std::vector<float> draws;
    const char* keys;
    Outcome outcome;
  };
  const std::vector<Case> cases{
      {"arrival",
       2,
       [](const std::string& name) { return "You have arrived at SINGAPORE, " + name; },
       [&] {
         g.state.destination = 6;
         arrive(g);
       },
       {drawFor(0, 5)},
       "",
       Outcome::returned},
      {"ship offer",
       1,
       [](const std::string& name) { return "Do you wish to trade your ship " + name; },
       [&] {
         g.state.cash = 5000;
         shipTradeOffer(g);
       },
       {drawFor(0, 500)},
       "N",
       Outcome::returned},
      {"lieutenant",
       3,
       [](const std::string& name) { return name + " in HongKong NOW."; },
       [&] {
         g.state.location = 2;
         lieutenantVisit(g);
       },
       {drawFor(9, 10)},
       "",
       Outcome::returned},
      {"storm",
       2,
       [](const std::string& name) { return "A STORM IS APPROACHING, " + name + "!!"; },
       [&] { stormCheck(g); },
       {drawFor(99, 100), drawFor(0, 100), drawFor(0, 5)},
       "",
       Outcome::returned},
      {"destination",
       2,
       [](const std::string& name) { return "Where to now " + name + " ?...."; },
       [&] { leavePort(g); },
       {},
       "3",
       Outcome::nextMonth},
      {"pirates",
       1,
       [](const std::string& name) { return "THEY'RE FIRING ON US, " + name; },
       [&] {
         g.state.location = 2;
         g.state.destination = 2;
         seaBattle(g, 1);
       },
       {drawFor(0, 50), drawFor(0, 5)},  // away at once, no ship offer
       "R",
       Outcome::nextMonth},
  };
  for (const std::string& name : {std::string("TAI"), kFitsEverywhere, kTwelve, kWholeLine}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(name + ", " + c.what);
      g.state.playerName = name;
      g.state.location = 1;
      chance.script(c.draws);
      platform.type(c.keys);
      EXPECT_EQ(run(c.shows), c.outcome);
      const std::string whole = c.message(name);
      std::string shown = whole.substr(0, kMemoWidth);
      shown.resize(kMemoWidth, ' ');
      EXPECT_TRUE(screen.saw(memoRow(c.line), kMemoColumn, shown));
      EXPECT_TRUE(boxesKept());
      screen.clear();
      // The next case starts from the screen as drawn.
      con.setColor(kPlainText, kBackground);
      drawMainScreen(g);
      drawn = con.grid();
      screen.clear();
    }
  }
}

}  // namespace
}  // namespace kl::test
