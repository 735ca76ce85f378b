#include "battle/pirates.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "flow/turn_cycle.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/status_panel.h"
#include "support/shown_game.h"
#include "voyage/voyage.h"

namespace kl::test {
namespace {

const std::string kAttackNews = "SHIPS OF MAN CHU'S PIRATE FLEET ATTACK TAI THE TRADER";
const std::string kFiring = "THEY'RE FIRING ON US, TAI";
const std::string kRunOrFight = "SHALL WE RUN, OR FIGHT...";

// Draws by what they decide.
float attackersDraw(int k, int shipSize = 50) {  // int(r × size) comes out k
  return drawFor(k, shipSize);
}
float runDraw(bool away) {  // 0 to 13 of 50 gets away
  return away ? drawFor(13, 50) : drawFor(14, 50);
}
float shotDraw(int damage) {  // int(r × 50) + 1
  return drawFor(damage - 1, 50);
}
constexpr float kNoShipOffer = drawFor(0, 5);

// A cell as the player sees it: a blank shows only its background.
std::string seen(const Grid& grid, int r, int c) {
  const Cell& cell = grid.at(r, c);
  if (cell.code == ' ' || cell.code == 0) return "bg" + std::to_string(cell.bg);
  return textAt(grid, r, c, 1) + " " + colorAt(grid, r, c);
}

class BattleTest : public ShownGameFixture {
 protected:
  void SetUp() override {
    ShownGameFixture::SetUp();
    drawMainScreen(g);
    screen.clear();
    platform.setClock(10, 0, 30);
    g.state.location = 8;
    g.state.destination = 2;
  }

  Outcome attack() {
    return run([&] { monthAtSea(g); });
  }
  // How often a message came up on a memo line, however long it stood.
  int timesSaid(int line, const std::string& what) const {
    return screen.timesShown(memoRow(line), kMemoColumn, what);
  }
  static bool gameOver(Outcome o) { return o == Outcome::shipLost; }
};

// ---------------------------------------------------------------- the attack

TEST_F(BattleTest, OnlyTheSecondThirtyBringsThePirates) {
  for (int second : {29, 31, 0, 3, 59}) {
    SCOPED_TRACE(second);
    platform.setClock(10, 0, second);
    g.state.location = 8;
    EXPECT_EQ(run([&] { EXPECT_EQ(pirateAttackCheck(g), 0); }), Outcome::returned);  // no draw
    EXPECT_EQ(g.state.location, 2);
  }
  EXPECT_TRUE(screen.frames.empty());

  // At 30 they come, whatever the donation.
  platform.setClock(10, 0, 30);
  g.state.location = 8;
  g.state.donationPaid = 1;
  chance.script({attackersDraw(10), runDraw(true), kNoShipOffer});
  platform.type("R");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  EXPECT_EQ(screen.news().front(), kAttackNews);
}

TEST_F(BattleTest, TheFleetHasOneToFourShips) {
  struct Case {
    float shipSize, guns, draw;
    std::string count;
  };
  for (const Case& c : std::vector<Case>{
           {50, 0, attackersDraw(0), " 1"},
           {50, 0, attackersDraw(2), " 3"},
           {50, 0, attackersDraw(3), " 4"},
           {50, 0, attackersDraw(49), " 4"},  // 50 before the cap
           {50, 3, attackersDraw(0), " 4"},   // three guns: always four
           {150, 1, attackersDraw(1, 150), " 3"},
       }) {
    SCOPED_TRACE(c.draw);
    screen.clear();
    g.state.shipSize = c.shipSize;
    g.state.guns = c.guns;
    g.state.location = 8;
    // No key: the pirates fire twice, and the second shot sinks the ship.
    chance.script({c.draw, shotDraw(50), shotDraw(50)});
    EXPECT_TRUE(gameOver(attack()));
    EXPECT_EQ(screen.news(),
              (std::vector<std::string>{
                  kAttackNews, c.count + " SHIP'S OF MAN CHU'S PIRATE FLEET SINK TAI THE TRADER"}));
  }
}

// ---------------------------------------------------------------- the pictures

TEST_F(BattleTest, ThePirateShipFillsTheManifestBox) {
  chance.script({attackersDraw(0), runDraw(true), kNoShipOffer});
  platform.type("R");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  const int asked = screen.firstSeen(17, 40, kRunOrFight);
  ASSERT_GE(asked, 0);
  const Grid& ship = screen.at(asked);
  const std::vector<std::string> picture{
      "      ░░░░░  ░░░░░       ",   // row 5
      "      ░░░░░  ░░░░░       ",   //
      "      ░░░░░  ░░░░░       ",   //
      "  ______I______I_______  ",   // row 8: the deck and two masts
      "   \\_   o   o   o   _/   ",  // row 9: the hull with its gun ports
      "     \\             /     ",  //
      "▓██▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",   // row 11: the sea
  };
  for (int r = 5; r <= 11; ++r)
    EXPECT_EQ(textAt(ship, r, 28, 25), picture[static_cast<std::size_t>(r - 5)]) << r;
  struct Colour {
    int r, c;
    std::string color;
  };
  for (const Colour& k : std::vector<Colour>{{5, 34, "15/0"},
                                             {7, 45, "15/0"},
                                             {8, 30, "5/0"},
                                             {8, 36, "6/0"},
                                             {8, 37, "5/0"},
                                             {8, 43, "6/0"},
                                             {8, 50, "5/0"},
                                             {9, 31, "15/0"},
                                             {9, 40, "15/0"},
                                             {10, 33, "15/0"},
                                             {11, 28, "3/0"},
                                             {11, 52, "3/0"}})
    EXPECT_EQ(colorAt(ship, k.r, k.c), k.color) << k.r << "," << k.c;
  // The box's frame around the picture stands.
  EXPECT_EQ(textAt(ship, 4, 27, 1), "╔");
  EXPECT_EQ(textAt(ship, 8, 27, 1), "║");
  EXPECT_EQ(textAt(ship, 8, 53, 1), "║");
}

TEST_F(BattleTest, AVolleyFlashesEachGunPortInTurnWithTheMessagesBetween) {
  chance.script({attackersDraw(0), runDraw(true), kNoShipOffer});
  platform.type("R");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  std::vector<int> flashes;
  for (int column : {35, 39, 43}) {
    SCOPED_TRACE(column);
    const int i = screen.firstSeen(9, column, "███");
    ASSERT_GE(i, 0);
    flashes.push_back(i);
    const Grid& lit = screen.at(i);
    for (int c = column; c < column + 3; ++c) EXPECT_EQ(colorAt(lit, 9, c), "12/0");
    // Only this port is lit, and it shows its gun port again at once.
    EXPECT_EQ(textAt(lit, 9, 28, 25).find("███"), static_cast<std::size_t>(column - 28));
    EXPECT_EQ(textAt(screen.at(i + 1), 9, column, 3), " o ");
    EXPECT_EQ(colorAt(screen.at(i + 1), 9, column + 1), "15/0");
  }
  const int firing = screen.firstSeen(15, 40, kFiring);
  const int asked = screen.firstSeen(17, 40, kRunOrFight);
  EXPECT_LT(flashes[0], firing);
  EXPECT_LE(firing, flashes[1]);  // shown with the second flash
  EXPECT_LT(flashes[1], flashes[2]);
  EXPECT_LT(flashes[2], asked);
  EXPECT_EQ(colorAt(screen.at(asked), 15, 40), "15/0");
  EXPECT_EQ(colorAt(screen.at(asked), 17, 40), "15/0");
}

TEST_F(BattleTest, ASurvivedBattleRestoresTheManifestBoxAsItWas) {
  g.state.aboard = {3, 17, 0, 120};
  g.state.holdCapacity = -100;
  g.state.guns = 1;
  refreshStatus(g);
  const Grid before = con.grid();
  // A victory: the status refresh writes over the picture before it goes.
  chance.script({attackersDraw(0),              // two ships
                 drawFor(0, 1), drawFor(0, 1),  // a hit
                 shotDraw(3),                   // they answer
                 drawFor(0, 1), drawFor(0, 1),  // a hit
                 drawFor(0, 5000), kNoShipOffer});
  platform.type("FF");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  for (int r = 4; r <= 12; ++r)
    for (int c = 27; c <= 53; ++c)
      EXPECT_EQ(seen(con.grid(), r, c), seen(before, r, c)) << r << "," << c;
  EXPECT_EQ(text(7, 30, 21), "HOLD: -100  GUNS:  1 ");
  EXPECT_EQ(text(11, 28, 25), " GENERAL             120 ");
  EXPECT_EQ(g.state.aboard, (std::array<float, 4>{3, 17, 0, 120}));
  EXPECT_EQ(g.state.holdCapacity, -100);
  EXPECT_EQ(g.state.guns, 1);
}

// ---------------------------------------------------------------- the answer

TEST_F(BattleTest, TheWindowLastsBetweenAMediumAndALongPauseAndTheCannonEchoes) {
  HeadlessPlatform scale;
  Console measure(scale);
  measure.pauseMedium();
  measure.pauseLong();
  measure.pauseBrief();
  const auto medium = scale.sleeps()[0], longPause = scale.sleeps()[1], brief = scale.sleeps()[2];

  chance.script({attackersDraw(0), shotDraw(50), shotDraw(50)});
  EXPECT_TRUE(gameOver(attack()));
  ASSERT_EQ(platform.keyWaits().size(), 2u);
  for (const auto& wait : platform.keyWaits()) {
    EXPECT_FALSE(wait.gotKey);
    EXPECT_GT(wait.limit, medium);
    EXPECT_LT(wait.limit, longPause);
  }
  // Each flash is held for the briefest pause; each cannon's 21 falling
  // tones end in an echo of 500 pause steps, against the brief pause's 201.
  // The battle's own sounds and pauses come after the attack's news flash,
  // its siren and one pause a step.
  const std::size_t newsSteps = kAttackNews.size() + 79;
  const auto& tones = platform.tones();
  ASSERT_GE(tones.size(), 52u + 21);
  for (int k = 0; k < 21; ++k)
    EXPECT_EQ(tones[52 + static_cast<std::size_t>(k)].hertz, 300.0f - 5.0f * static_cast<float>(k));
  const auto& sleeps = platform.sleeps();
  ASSERT_GE(sleeps.size(), newsSteps + 2);
  EXPECT_EQ(sleeps[newsSteps], brief);
  EXPECT_NEAR(static_cast<double>(sleeps[newsSteps + 1].count()),
              static_cast<double>(brief.count()) * 500 / 201, 10);
}

TEST_F(BattleTest, NoAnswerLetsThePiratesFire) {
  chance.script({attackersDraw(0), shotDraw(23), runDraw(true), kNoShipOffer});
  // Nothing typed for the first volley; R for the second.
  screen.typeWhenShown(platform, 16, 40, "YOUR SHIP HAS SUSTAINED ", "R");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  ASSERT_EQ(platform.keyWaits().size(), 2u);
  EXPECT_FALSE(platform.keyWaits()[0].gotKey);
  EXPECT_TRUE(platform.keyWaits()[1].gotKey);
  EXPECT_TRUE(screen.saw(16, 40, "YOUR SHIP HAS SUSTAINED  23 % DAMAGE"));
  EXPECT_TRUE(screen.saw(15, 40, "YOU GOT AWAY"));
}

TEST_F(BattleTest, AKeyTypedDuringTheVolleyIsTheAnswer) {
  chance.script({attackersDraw(0), runDraw(true), kNoShipOffer});
  screen.typeWhenShown(platform, 9, 35, "███", "r");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  ASSERT_EQ(platform.keyWaits().size(), 1u);
  EXPECT_TRUE(platform.keyWaits()[0].gotKey);
  EXPECT_EQ(timesSaid(3, kRunOrFight), 1);
}

TEST_F(BattleTest, OtherKeysBringAnotherVolleyWithoutHarm) {
  chance.script({attackersDraw(0), runDraw(true), kNoShipOffer});
  platform.type("X8\r");
  platform.pushExtended(72);
  platform.type("R");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  EXPECT_EQ(timesSaid(3, kRunOrFight), 5);
  EXPECT_EQ(platform.tones().size(), 52u + 5 * 63);  // the news siren, five volleys
  EXPECT_FALSE(screen.saw(16, 40, "YOUR SHIP HAS SUSTAINED"));
  // The key 8 does not lead to the save question here.
  EXPECT_FALSE(screen.saw(15, 40, "Do you want to save"));
}

// ---------------------------------------------------------------- fighting

TEST_F(BattleTest, FightingWithoutAGunIsNoFight) {
  chance.script({attackersDraw(0), runDraw(true), kNoShipOffer});
  platform.type("fR");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  const int i = screen.firstSeen(15, 40, "You have no ship's gun");
  ASSERT_GE(i, 0);
  EXPECT_EQ(timesSaid(3, kRunOrFight), 2);
  EXPECT_FALSE(screen.saw(16, 40, "YOUR SHIP HAS SUSTAINED"));
}

TEST_F(BattleTest, AShotHitsWhenTheFirstRollBeatsHalfTheSecond) {
  struct Case {
    float guns;
    float a, b;
    bool hit;
  };
  for (const Case& c : std::vector<Case>{
           {1, drawFor(0, 1), drawFor(0, 1), true},      // one gun always hits: 1 against 0.5
           {2, drawFor(0, 2), drawFor(1, 2), false},     // 1 against 1
           {2, drawFor(1, 2), drawFor(1, 2), true},      // 2 against 1
           {2, drawFor(0, 2), drawFor(0, 2), true},      // 1 against 0.5
           {10, drawFor(4, 10), drawFor(9, 10), false},  // 5 against 5
           {10, drawFor(5, 10), drawFor(9, 10), true},   // 6 against 5
           {11, drawFor(0, 11), drawFor(10, 11), false},
           {1000, drawFor(499, 1000), drawFor(999, 1000), false},  // 500 against 500
           {1000, drawFor(500, 1000), drawFor(999, 1000), true},   // 501 against 500
       }) {
    SCOPED_TRACE(std::to_string(c.guns) + (c.hit ? " hit" : " miss"));
    screen.clear();
    g.state.guns = c.guns;
    g.state.location = 8;
    const std::size_t tonesBefore = platform.tones().size();
    const std::size_t waitsBefore = platform.keyWaits().size();
    // When the shot's result is on the screen, in virtual time.
    std::chrono::microseconds resultShown{-1};
    platform.onShow = [&](const Grid& grid) {
      screen.frames.push_back(grid);
      const std::string result = textAt(grid, 16, 40, 10);
      if (resultShown.count() < 0 && (result == "YOU MISSED" || result == "YOU HIT 'E"))
        resultShown = platform.now();
    };
    chance.script({attackersDraw(10), c.a, c.b});
    if (c.hit) chance.script({shotDraw(5)});  // the pirates answer a hit
    chance.script({runDraw(true), kNoShipOffer});
    platform.type("FR");
    EXPECT_EQ(attack(), Outcome::nextMonth);
    EXPECT_EQ(screen.saw(16, 40, "YOU HIT 'EM"), c.hit);
    EXPECT_EQ(screen.saw(16, 40, "YOU MISSED"), !c.hit);
    EXPECT_EQ(screen.saw(16, 40, "YOUR SHIP HAS SUSTAINED  5 % DAMAGE"), c.hit);
    // Two volleys, one cannon for each gun up to ten: F, taken at once, has
    // its result on the screen within about two seconds, however many guns.
    const std::size_t sounds = std::min<std::size_t>(static_cast<std::size_t>(c.guns), 10);
    EXPECT_EQ(platform.tones().size() - tonesBefore, 52u + 2 * 63 + 21 * sounds);
    ASSERT_GT(platform.keyWaits().size(), waitsBefore);
    const auto fightTime = resultShown - platform.keyWaits()[waitsBefore].start;
    EXPECT_GT(fightTime, std::chrono::milliseconds(200) * static_cast<int>(sounds));
    EXPECT_LT(fightTime, std::chrono::milliseconds(2500));
  }
}

TEST_F(BattleTest, VictoryBringsBootyToTheCashAndTheArrival) {
  g.state.guns = 1;
  g.state.bankBalance = 77;
  chance.script({attackersDraw(0),              // 1 + 1 gun: two ships
                 drawFor(0, 1), drawFor(0, 1),  // a hit
                 shotDraw(10),                  // they answer
                 drawFor(0, 1), drawFor(0, 1),  // the second hit
                 drawFor(2345, 5000),           // the booty
                 kNoShipOffer});
  platform.type("FF");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  EXPECT_EQ(timesSaid(2, "YOU HIT 'EM"), 2);
  EXPECT_EQ(timesSaid(2, "YOUR SHIP HAS SUSTAINED  10 % DAMAGE"), 1);
  EXPECT_EQ(screen.news(),
            (std::vector<std::string>{
                kAttackNews, "TAI THE TRADER DEFEATED  2 SHIPS OF MAN CHU'S PIRATE FLEET"}));
  const int booty = screen.firstSeen(15, 40, "You have captured some booty worth");
  ASSERT_GE(booty, 0);
  EXPECT_EQ(textAt(screen.at(booty), 16, 40, 7), "$ 3345 ");
  EXPECT_EQ(g.state.cash, 3745);
  EXPECT_EQ(g.state.bankBalance, 77);
  EXPECT_GT(screen.firstSeen(16, 40, "You have arrived at SHANGHAI, TAI"), booty);
  EXPECT_EQ(text(17, 8, 11), "$      3745");
  // The destination's row of prices.
  EXPECT_EQ(g.state.price, (std::array<float, 4>{16000, 1400, 160, 11}));
}

TEST_F(BattleTest, BootyIsOneToSixThousand) {
  for (float draw : {0.0f, 0.99999994f}) {
    SCOPED_TRACE(draw);
    g.state.cash = 0;
    g.state.guns = 3;
    g.state.location = 8;
    chance.script({attackersDraw(0)});
    for (int ship = 0; ship < 4; ++ship) {
      chance.script({drawFor(2, 3), drawFor(0, 3)});  // 3 against 0.5
      if (ship < 3) chance.script({shotDraw(1)});
    }
    chance.script({draw, kNoShipOffer});
    platform.type("FFFF");
    EXPECT_EQ(attack(), Outcome::nextMonth);
    EXPECT_EQ(g.state.cash, draw == 0 ? 1000 : 5999);
  }
}

// ---------------------------------------------------------------- running, damage, sinking

TEST_F(BattleTest, RunningGetsAwayFourteenTimesInFifty) {
  chance.script({attackersDraw(0), runDraw(false), shotDraw(7), runDraw(true), kNoShipOffer});
  platform.type("RR");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  const int coming = screen.firstSeen(15, 40, "THEY'RE STILL COMING");
  ASSERT_GE(coming, 0);
  // The message stands on row 15 while the shot's damage is shown.
  EXPECT_GE(screen.firstSeen(16, 40, "YOUR SHIP HAS SUSTAINED  7 % DAMAGE", coming), 0);
  EXPECT_EQ(textAt(screen.at(screen.firstSeen(16, 40, "YOUR SHIP HAS SUSTAINED")), 15, 40, 20),
            "THEY'RE STILL COMING");
  EXPECT_TRUE(screen.saw(15, 40, "YOU GOT AWAY"));
  EXPECT_GT(screen.firstSeen(16, 40, "You have arrived at SHANGHAI, TAI"),
            screen.firstSeen(15, 40, "YOU GOT AWAY"));
  EXPECT_EQ(g.state.location, 2);
  EXPECT_EQ(g.state.cash, 400);
}

TEST_F(BattleTest, DamageAddsUpIsCappedAtAHundredAndAHundredSinks) {
  struct Case {
    std::vector<int> shots;
    std::vector<std::string> shown;
    bool sinks;
  };
  for (const Case& c : std::vector<Case>{
           {{50, 50}, {" 50 ", " 100 "}, true},
           {{30, 40, 50}, {" 30 ", " 70 ", " 100 "}, true},  // 120, capped
           {{50, 49}, {" 50 ", " 99 "}, false},
           {{1}, {" 1 "}, false},
       }) {
    SCOPED_TRACE(c.shown.back());
    screen.clear();
    g.state.location = 8;
    chance.script({attackersDraw(0)});
    for (int shot : c.shots) chance.script({runDraw(false), shotDraw(shot)});
    platform.type(std::string(c.shots.size(), 'R'));
    if (!c.sinks) {
      chance.script({runDraw(true), kNoShipOffer});
      platform.type("R");
    }
    const Outcome o = attack();
    if (c.sinks)
      EXPECT_TRUE(gameOver(o));
    else
      EXPECT_EQ(o, Outcome::nextMonth);
    for (const std::string& damage : c.shown)
      EXPECT_TRUE(screen.saw(16, 40, "YOUR SHIP HAS SUSTAINED " + damage + "% DAMAGE")) << damage;
    const std::vector<std::string> news = screen.news();
    EXPECT_EQ(news.size(), c.sinks ? 2u : 1u);
    if (c.sinks) {
      EXPECT_EQ(news.back(), " 1 SHIP'S OF MAN CHU'S PIRATE FLEET SINK TAI THE TRADER");
    }
    EXPECT_EQ(screen.saw(16, 40, "You have arrived"), !c.sinks);
  }
}

TEST_F(BattleTest, ASecondBattleStartsUndamaged) {
  chance.script({attackersDraw(0), runDraw(false), shotDraw(50), runDraw(false), shotDraw(49),
                 runDraw(true), kNoShipOffer});
  platform.type("RRR");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  EXPECT_TRUE(screen.saw(16, 40, "YOUR SHIP HAS SUSTAINED  99 % DAMAGE"));
  screen.clear();
  g.state.location = 8;
  chance.script({attackersDraw(0), runDraw(false), shotDraw(1), runDraw(true), kNoShipOffer});
  platform.type("RR");
  EXPECT_EQ(attack(), Outcome::nextMonth);
  EXPECT_TRUE(screen.saw(16, 40, "YOUR SHIP HAS SUSTAINED  1 % DAMAGE"));
}

// ---------------------------------------------------------------- in the turn cycle

TEST_F(BattleTest, TheBattleEndsTheMonthAtSea) {
  // No draw for a further month or a storm follows the battle's own.
  chance.script({attackersDraw(0), runDraw(true), kNoShipOffer});
  platform.type("R");
  EXPECT_EQ(run([&] { monthAtSea(g); }), Outcome::nextMonth);
  EXPECT_EQ(timesSaid(2, "You have arrived at SHANGHAI, TAI"), 1);
  EXPECT_EQ(text(2, 68, 9), "SHANGHAI ");
  EXPECT_EQ(g.state.location, 2);
}

// What the player met, in order: each screen that differs from the one
// before, each tone and each draw, folded into one number.
class Trace final : public ChanceSource {
 public:
  Trace(ScriptedChance& chance, HeadlessPlatform& platform) : chance_(chance), platform_(platform) {
    platform.onShow = [this](const Grid& grid) { shown(grid); };
  }
  float draw() override {
    add('D');
    return chance_.draw();
  }
  void seed(int seed) override { chance_.seed(seed); }
  std::uint64_t value() const { return hash_; }
  int screens() const { return screens_; }

 private:
  void add(std::uint64_t v) {
    hash_ = (hash_ ^ v) * 1099511628211u;  // FNV-1a, a value at a time
  }
  void shown(const Grid& grid) {
    const auto& tones = platform_.tones();
    for (; tones_ < tones.size(); ++tones_) add(static_cast<std::uint64_t>(tones[tones_].hertz));
    if (screens_ > 0 && grid.cells == last_.cells && grid.cursorRow == last_.cursorRow &&
        grid.cursorCol == last_.cursorCol && grid.cursorVisible == last_.cursorVisible)
      return;
    last_ = grid;
    ++screens_;
    add('S');
    for (const Cell& c : grid.cells) add(c.code | c.fg << 8 | c.bg << 12 | (c.blink ? 1 << 15 : 0));
    add(static_cast<std::uint64_t>(grid.cursorRow * 100 + grid.cursorCol) |
        (grid.cursorVisible ? 1u << 16 : 0u));
  }

  ScriptedChance& chance_;
  HeadlessPlatform& platform_;
  std::uint64_t hash_ = 14695981039346656037u;
  int screens_ = 0;
  std::size_t tones_ = 0;
  Grid last_;
};

// A battle's month from the turn cycle to the next month's port menu, for a
// victory, an escape and a sinking: its screens, tones and draws stay in the
// order they were recorded in, before the battle's steps were shared out
// between the month, the voyage and the battle.
TEST_F(BattleTest, BattleMonthsKeepTheirOrderOfScreensTonesAndDraws) {
  struct Case {
    const char* what;
    std::vector<float> draws;
    const char* keys;
    Outcome outcome;
    int screens;
    std::uint64_t trace;
  };
  const std::vector<float> won = {attackersDraw(0),    drawFor(0, 1), drawFor(0, 1),
                                  shotDraw(10),        drawFor(0, 1), drawFor(0, 1),
                                  drawFor(2345, 5000), kNoShipOffer};
  const std::vector<float> escaped = {attackersDraw(0), runDraw(false), shotDraw(7), runDraw(true),
                                      kNoShipOffer};
  const std::vector<float> sunk = {attackersDraw(0), shotDraw(50), shotDraw(50)};
  for (const Case& c : {
           Case{"won", won, "FF", Outcome::scriptExhausted, 293, 6153154822571643561u},
           Case{"escaped", escaped, "RR", Outcome::scriptExhausted, 151, 5425673598276424117u},
           Case{"sunk", sunk, "", Outcome::shipLost, 284, 5013783353900799094u},
       }) {
    SCOPED_TRACE(c.what);
    g.state = {};
    newGame();
    drawMainScreen(g);
    g.state.location = 8;
    g.state.destination = 2;
    g.state.guns = 1;
    g.state.cash = 1e5f;
    ScriptedChance script;
    script.script(c.draws);
    if (c.outcome != Outcome::shipLost) script.script(quietPortMonth());
    Trace trace(script, platform);
    con.useChance(trace);
    platform.type(c.keys);
    EXPECT_EQ(run([&] { turnCycle(g); }), c.outcome);
    EXPECT_EQ(script.left(), 0u);
    EXPECT_EQ(trace.screens(), c.screens);
    EXPECT_EQ(trace.value(), c.trace);
    con.useChance(chance);
  }
}

TEST_F(BattleTest, BattleMonthsOneAfterAnotherKeepTheStackFlat) {
  // Every voyage meets the fleet at second 30 and runs from it; the month
  // after is spent in port, and the ship sails on.
  const int battles = 60;
  for (int i = 0; i < battles; ++i) {
    chance.script({attackersDraw(0), runDraw(true), kNoShipOffer}).script(quietPortMonth());
    platform.type(i + 1 < battles ? (i % 2 == 0 ? "RL3" : "RL2") : "R");
  }
  std::set<std::uintptr_t> windows;
  int arrivals = 0;
  platform.onShow = [&](const Grid& grid) {
    if (textAt(grid, 17, 40, 25) == kRunOrFight)
      windows.insert(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    if (textAt(grid, 16, 40, 19) == "You have arrived at") ++arrivals;
  };
  auto months = [&] { return g.state.year * 12 + g.state.month; };
  const float start = months();
  EXPECT_EQ(run([&] { turnCycle(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(months(), start + 2 * battles);  // the battle's month and the port's
  EXPECT_GE(arrivals, battles);
  EXPECT_EQ(windows.size(), 1u);
  EXPECT_EQ(text(16, 40, 28), "Want to Buy, Sell, or Leave?");
}

}  // namespace
}  // namespace kl::test
