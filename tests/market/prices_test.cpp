/*
 * Checks the three steps that make a port's prices: a row picked by the clock, a news item that
 * multiplies or divides one price, and a random swing over the goods. The tests put known prices
 * in g.state.price, set the clock or script the chance draws where a step needs them, then compare
 * the prices left. The last test runs row, news and swing in that order, since news and swing work
 * on what the step before left. The news tests also rebuild the moving ticker text from the
 * screens shown.
 */
#include "market/prices.h"

#include <array>
#include <limits>
#include <string>

#include "support/game_fixture.h"

namespace kl::test {
namespace {

using Prices = std::array<float, kGoodsCount>;

const Prices kRow1{15000, 1300, 150, 10};
// Not a row of the table, so a row that is not set shows.
const Prices kOdd{1, 2, 3, 4};

class PriceTest : public GameFixture {
 protected:
  void SetUp() override { newGame(); }
};

struct ChoiceCase {
  int second;
  Prices expected;
};

TEST_F(PriceTest, ChoosePricesTakesTheRowFromTheLastDigitOfTheSeconds) {
  // The last digit is the row number, raised to 1 when it is 0 and held at 8 above that: 30 gives
  // row 1, 57 gives row 7, 59 gives row 8.
  const ChoiceCase cases[] = {
      {30, kRow1},
      {31, kRow1},
      {32, {16000, 1400, 160, 11}},
      {33, {14000, 1500, 100, 12}},
      {4, {13000, 1600, 110, 13}},
      {15, {12000, 1000, 120, 14}},
      {26, {10000, 1100, 130, 15}},
      {57, {11000, 1200, 140, 16}},
      // Clamped to 8, which sets no row.
      {38, kOdd},
      {59, kOdd},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.second);
    // Reset for each case, because a row that sets nothing keeps the prices already there: 38
    // would otherwise show the row left by 57.
    g.state.price = kOdd;
    platform.setClock(12, 0, c.second);
    choosePrices(g);
    EXPECT_EQ(g.state.price, c.expected);
  }
}

TEST_F(PriceTest, SetPriceRowEightAndOutOfRangeChangeNothing) {
  for (int row : {0, 8, 9}) {
    g.state.price = kOdd;
    setPriceRow(g, row);
    EXPECT_EQ(g.state.price, kOdd) << row;
  }
  setPriceRow(g, 7);
  EXPECT_EQ(g.state.price, (Prices{11000, 1200, 140, 16}));
}

TEST_F(PriceTest, SwingDrawsOncePerGoodInGoodsOrder) {
  // k = 1 halves a price, 2 keeps it, 3 raises it by half.
  chance.script({drawFor(0, 3), drawFor(0, 3), drawFor(1, 3), drawFor(2, 3)});
  // No prices are set first: the expected values follow from a new game's 15000, 1300, 150 and 10.
  swingPrices(g);
  EXPECT_EQ(g.state.price, (Prices{7500, 650, 150, 15}));
  // The next swing starts again with opium: four draws each time.
  chance.script({drawFor(0, 3), drawFor(1, 3), drawFor(1, 3), drawFor(1, 3)});
  swingPrices(g);
  EXPECT_EQ(g.state.price[opium], 3750);
}

TEST_F(PriceTest, SwingKeepsFractions) {
  g.state.price = {11, 1, 3, 0.5f};
  chance.script({drawFor(0, 3), drawFor(0, 3), drawFor(1, 3), drawFor(1, 3)});
  swingPrices(g);
  EXPECT_EQ(g.state.price, (Prices{5.5f, 0.5f, 3, 0.5f}));
}

// Prices drifted to the ends of the numbers stay there: the swing and the
// news never take one past the largest or down to 0.
TEST_F(PriceTest, PricesAtTheEndsOfTheNumbersStayWithinThem) {
  const float kMost = std::numeric_limits<float>::max();
  // Half of this value rounds to 0, so a halved price has to be held here.
  const float kLeast = std::numeric_limits<float>::denorm_min();
  // 3e38 fits in a float, whose largest is about 3.4e38, but 6e38 does not. Multiplying by k
  // before dividing by 2 would overflow even for a price that is kept.
  const struct {
    const char* what;
    float before;
    int k;  // the swing's 1 (halved), 2 (kept) or 3 (raised by half)
    float after;
  } swings[] = {
      {"kept, though doubled it would not fit", 3e38f, 2, 3e38f},
      {"raised past the largest", 3e38f, 3, kMost},
      {"halved below the smallest", kLeast, 1, kLeast},
      {"halved to the smallest", 2 * kLeast, 1, kLeast},
      {"raised from the smallest", 2 * kLeast, 3, 3 * kLeast},
  };
  for (const auto& c : swings) {
    SCOPED_TRACE(c.what);
    // The tested price is the last good, so it takes the fourth draw. The draw is k - 1 because
    // drawFor counts from 0.
    g.state.price = {1, 1, 1, c.before};
    chance.script({drawFor(1, 3), drawFor(1, 3), drawFor(1, 3), drawFor(c.k - 1, 3)});
    EXPECT_EQ(run([&] { swingPrices(g); }), Outcome::returned);
    EXPECT_EQ(g.state.price, (Prices{1, 1, 1, c.after}));
  }
  // 1e38 times 10 passes the largest float, while the smallest over 5 and five times the smallest
  // over 10 both round to 0. Each result is held at the nearer end.
  const struct {
    int port;
    Goods good;
    float before, after;
  } news[] = {
      {2, opium, 1e38f, kMost},          // times 10
      {4, silk, kLeast, kLeast},         // divided by 5
      {7, general, 5 * kLeast, kLeast},  // divided by 10
  };
  for (const auto& c : news) {
    SCOPED_TRACE(c.port);
    g.state.location = static_cast<float>(c.port);
    g.state.price = kRow1;
    g.state.price[c.good] = c.before;
    EXPECT_EQ(run([&] { portNews(g, c.port); }), Outcome::returned);
    EXPECT_EQ(g.state.price[c.good], c.after);
  }
}

// The ticker's text, put together from the windows the player saw move by.
class NewsTest : public PriceTest {
 protected:
  std::string seen;

  void SetUp() override {
    PriceTest::SetUp();
    // Set after the base SetUp, so screens shown while the new game starts stay out of seen.
    platform.onShow = [this](const Grid& grid) { append(rowText(grid, 16, 40, 77)); };
  }

  // Appends a window by its largest overlap with what was seen so far.
  void append(const std::string& window) {
    // The longest overlap is tried first, so a window shown twice adds nothing. With "NEWS FL"
    // seen and "EWS FLA" shown, k = 7 fails, k = 6 matches and only "A" is added.
    for (std::size_t k = std::min(window.size(), seen.size()); k > 0; --k) {
      if (seen.compare(seen.size() - k, k, window, 0, k) == 0) {
        seen += window.substr(k);
        return;
      }
    }
    seen += window;
  }

  void writeMemo() {
    con.setCursor(16, 40);
    con.printText("MEMO");
  }
};

struct NewsCase {
  int port;
  Prices expected;
  const char* text;
};

TEST_F(NewsTest, PortNewsMovesOnePriceAndShowsItsText) {
  const NewsCase cases[] = {
      {1,
       {15000, 1300, 150, 100},
       "FAMINE IN SOUTH CHINA  !!  GENERAL CARGO PRICES HAVE RISEN SKY HIGH"},
      {2,
       {150000, 1300, 150, 10},
       "A FIRE HAS SWEPT SHANGHAI  !!  THE PRICE OF OPIUM HAS LEAPED BECAUSE OF HOSPITAL USE"},
      {3,
       {15000, 13000, 150, 10},
       "THE KOWLOON WHARVES HAVE BEEN BURNED BY REBEL SAMURAI  !!  ALL SILK WAS DESTROYED"},
      {4,
       {15000, 260, 150, 10},
       "A HONG KONG COMPANY HAS DUMPED SURPLUS SILK ON THE MARKET IN SAIGON"},
      {5,
       {15000, 1300, 1500, 10},
       "AGENTS FOR THE ASIAN REBELS ARE BUYING ARMS AT HIGH PRICES  !!  ARMS ARE SKY-HIGH HERE"},
      {6,
       {3000, 1300, 150, 10},
       "A YANKEE CAPTAIN IS SELLING TURKISH OPIUM AT WELL BELOW THE BRITISH PRICE IN SINGAPORE"},
      {7,
       {15000, 1300, 150, 1},
       "MALAYSIAN PIRATES HAVE FLOODED DJAKARTA WITH CHEAP GENERAL CARGO FROM THEIR LOOTING"},
  };
  for (const NewsCase& c : cases) {
    SCOPED_TRACE(c.port);
    g.state.price = kRow1;
    // Cargo must stay as it is, even in port 3, where the text says all silk was destroyed.
    g.state.aboard = {1, 1, 1, 1};
    g.state.location = static_cast<float>(c.port);
    seen.clear();
    portNews(g, c.port);
    EXPECT_EQ(g.state.price, c.expected);
    EXPECT_EQ(g.state.aboard, (Prices{1, 1, 1, 1}));
    EXPECT_EQ(g.state.newsText, "");
    EXPECT_NE(seen.find(std::string("**** NEWS FLASH ****   ") + c.text + "   *** END ***"),
              std::string::npos)
        << seen;
  }
}

TEST_F(NewsTest, RollNewsOnTheSecondsZeroToFiveThenClearsTheMemo) {
  for (int second = 0; second <= 5; ++second) {
    SCOPED_TRACE(second);
    g.state.price = kRow1;
    writeMemo();
    platform.setClock(12, 0, second);
    rollNews(g);
    // A new game stands in port 1, whose news takes general from 10 to 100, so this price tells
    // that the news ran.
    EXPECT_EQ(g.state.price[general], 100);
    EXPECT_EQ(row(16, 40, 78), std::string(39, ' '));
  }
}

TEST_F(NewsTest, RollNewsFromTheSecondsSixOnLeavesEverything) {
  // 10 and 45 end in 0 and 5: the news goes by the whole seconds, not by the last digit as
  // choosePrices does.
  for (int second : {6, 10, 45, 59}) {
    SCOPED_TRACE(second);
    g.state.price = kRow1;
    writeMemo();
    platform.setClock(12, 0, second);
    rollNews(g);
    EXPECT_EQ(g.state.price, kRow1);
    EXPECT_EQ(text(16, 40, 4), "MEMO");
    EXPECT_TRUE(platform.tones().empty());
  }
}

TEST_F(NewsTest, NewsActsOnTheChosenRowAndTheSwingOnTheNews) {
  // Hong Kong, row 1: general 10 becomes 100, then the swing (k = 2) keeps it.
  platform.queueClockSeconds({1, 3});
  choosePrices(g);
  rollNews(g);
  chance.script({drawFor(0, 3), drawFor(0, 3), drawFor(1, 3), drawFor(1, 3)});
  swingPrices(g);
  EXPECT_EQ(g.state.price, (Prices{7500, 650, 150, 100}));

  // Djakarta: general 10 becomes 1; the swing (k = 3) raises it by half.
  g.state.location = 7;
  // Choosing again sets the whole row, so nothing of the first swing carries over.
  platform.queueClockSeconds({1, 0});
  choosePrices(g);
  rollNews(g);
  EXPECT_EQ(g.state.price[general], 1);
  chance.script({drawFor(1, 3), drawFor(1, 3), drawFor(1, 3), drawFor(2, 3)});
  swingPrices(g);
  EXPECT_EQ(g.state.price[general], 1.5f);
}

}  // namespace
}  // namespace kl::test
