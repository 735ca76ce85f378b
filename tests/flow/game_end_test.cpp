#include "flow/game_end.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "finance/hong_kong_visit.h"
#include "flow/program.h"
#include "flow/turn_cycle.h"
#include "platform/files/hall_of_fame.h"
#include "screen/main_screen.h"
#include "screen/status_panel.h"
#include "support/game_fixture.h"
#include "support/hong_kong.h"
#include "support/save_file.h"
#include "support/screen_log.h"

namespace kl::test {
namespace {

const std::string kRule(38, '#');

// The headless platform that notes, at every tone, how many keys still wait.
class ListeningPlatform : public HeadlessPlatform {
 public:
  std::vector<std::size_t> keysAtTone;
  void tone(float hertz, std::chrono::microseconds duration) override {
    keysAtTone.push_back(keysLeft());
    HeadlessPlatform::tone(hertz, duration);
  }
};

class GameEndTest : public GameFixture {
 protected:
  void SetUp() override {
    newGame();
    con.setColor(15, 0);
  }
  bool screenBlank() {
    for (int r = 1; r <= kRows; ++r)
      if (row(r) != std::string(kCols, ' ')) return false;
    return true;
  }
};

// ---------------------------------------------------------------- the millionaire

// ---------------------------------------------------------------- hall of fame

TEST_F(GameEndTest, EachRetirementEntersTheHallOfFameAndDecliningDoesNot) {
  FileStore store(platform.folder());
  g.state.cash = 2e6f;
  g.state.month = 5;
  g.state.year = 1851;
  platform.type("N\r");
  EXPECT_EQ(run([&] { retirementCheck(g); }), Outcome::returned);
  EXPECT_TRUE(readHallOfFame(store).entries.empty());
  platform.type("Y\r");
  EXPECT_EQ(run([&] { retirementCheck(g); }), Outcome::captainRetired);

  newGame("LI");
  g.state.cash = 3e6f;
  g.state.debt = 1e6f;
  g.state.bankBalance = 5e5f;
  g.state.month = 1;
  g.state.year = 1853;
  platform.type("y\r");
  EXPECT_EQ(run([&] { retirementCheck(g); }), Outcome::captainRetired);

  // The game's own dates.
  const HallOfFame hall = readHallOfFame(store);
  EXPECT_EQ(hall.problem, "");
  EXPECT_EQ(hall.entries,
            (std::vector<Retirement>{{"TAI", 5, 1851, 1'995'000}, {"LI", 1, 1853, 2.5e6f}}));
  EXPECT_TRUE(platform.hallOfFameNotes().empty());
}

// Through the turn cycle: the retirement is recorded under the game's own
// month and year, with the net worth judged, whatever the panel still shows:
// after one more month at sea it is two months behind.
TEST_F(GameEndTest, ARetirementIsRecordedUnderTheGamesOwnDateAndFortune) {
  FileStore store(platform.folder());
  const struct {
    const char* what;
    float month, location;
    std::vector<float> draws;
    Retirement entered;
    const char* panel;
  } cases[] = {
      {"in Hong Kong", 2, port::hongKong, {}, {"TAI", 3, 1851, 2e6f - 5500}, " 2 - 1851"},
      {"at the year's end", 12, port::hongKong, {}, {"TAI", 1, 1852, 2e6f - 5500}, " 12 - 1851"},
      // A further month on the way home: two monthly steps.
      {"after a further month at sea",
       7,
       port::atSea,
       {drawFor(9, 10)},
       {"TAI", 9, 1851, 2e6f - 6050},
       " 7 - 1851"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    newGame();
    g.state.cash = 2e6f;
    g.state.month = c.month;
    g.state.year = 1851;
    g.state.location = c.location;
    g.state.destination = port::hongKong;
    drawMainScreen(g);
    chance.script(c.draws);
    platform.type("Y\r");
    EXPECT_EQ(run([&] { turnCycle(g); }), Outcome::captainRetired);
    const std::vector<Retirement> entries = readHallOfFame(store).entries;
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), c.entered);
    EXPECT_EQ(text(2, 7, static_cast<int>(std::string(c.panel).size())), c.panel);
  }
}

// What becomes of the hall of fame is never shown: the screens are those of
// a retirement that entered it.
TEST_F(GameEndTest, AHallOfFameDamagedOrUnwritableLeavesTheScreensAsTheyAre) {
  const std::string hall = platform.folder() + "/" + std::string(kHallOfFameName);
  auto retireAndShow = [&] {
    con.setColor(15, 0);
    con.clearScreen();
    newGame();
    g.state.cash = 2e6f;
    platform.type("Y\r");
    EXPECT_EQ(run([&] { retirementCheck(g); }), Outcome::captainRetired);
    millionaireScreen(g);
    return con.grid().cells;
  };
  const auto usual = retireAndShow();
  std::ofstream(hall, std::ios::binary) << "1851\t1\t2e6\tLI\n\x1b[2J\n";
  EXPECT_EQ(retireAndShow(), usual);
  ASSERT_EQ(platform.hallOfFameNotes().size(), 1u);
  EXPECT_TRUE(platform.hallOfFameNotes()[0].starts_with("it was unusable (line 2"));
  FileStore store(platform.folder());
  EXPECT_EQ(readHallOfFame(store).entries.size(), 1u);
  // A folder in the file's place, and one where it would be kept aside.
  std::filesystem::remove(hall);
  std::filesystem::remove(hall + ".damaged");
  std::filesystem::create_directories(hall + "/x");
  std::filesystem::create_directories(hall + ".damaged/x");
  EXPECT_EQ(retireAndShow(), usual);
  EXPECT_EQ(platform.hallOfFameNotes().size(), 2u);
}

TEST_F(GameEndTest, TheMillionaireBannerBlinksYellowOnRedAndFitsTheNameToTwelve) {
  struct Case {
    const char* name;
    const char* shown;
  };
  for (const Case& c :
       {Case{"TAI", "TAI         "}, Case{"", "            "}, Case{"BARTHOLOMEW", "BARTHOLOMEW "},
        Case{"MAXIMILIANNUS", "MAXIMILIANNU"}}) {
    SCOPED_TRACE(c.name);
    g.state.playerName = c.name;
    millionaireScreen(g);
    EXPECT_EQ(row(15, 39, 78), " " + kRule + " ");
    EXPECT_EQ(row(16, 39, 78), std::string("     YOU'RE A MILLIONAIRE ") + c.shown + "  ");
    EXPECT_EQ(row(17, 39, 78), " " + kRule + " ");
    for (int r = 15; r <= 17; ++r)
      for (int col = 40; col <= 77; ++col)
        ASSERT_EQ(color(r, col), "14/4 blink") << r << "," << col;
  }
}

TEST(MillionaireSiren, PlaysAllItsTonesAndLeavesTypedKeysWaiting) {
  ListeningPlatform platform;
  Console con{platform};
  platform.type("N\r");
  millionaireSiren(con);
  const auto& tones = platform.tones();
  ASSERT_EQ(tones.size(), 520u);
  std::vector<float> oneRun;
  for (int f = 3000; f >= 1000; f -= 80) oneRun.push_back(static_cast<float>(f));
  for (int f = 1000; f <= 3000; f += 80) oneRun.push_back(static_cast<float>(f));
  ASSERT_EQ(oneRun.size(), 52u);
  for (std::size_t i = 0; i < tones.size(); ++i) {
    ASSERT_EQ(tones[i].hertz, oneRun[i % 52]) << i;
    ASSERT_EQ(tones[i].duration.count(), 5495) << i;  // 0.1 of a clock tick
    // One after another: each starts as the one before ends.
    if (i > 0) {
      ASSERT_EQ(tones[i].start, tones[i - 1].start + tones[i - 1].duration) << i;
    }
  }
  // Nothing read the keyboard meanwhile: the keys are there for the next read.
  EXPECT_EQ(platform.keysAtTone, std::vector<std::size_t>(520, 2));
  EXPECT_EQ(con.readTextLine(), "N");
}

// ---------------------------------------------------------------- play again

TEST_F(GameEndTest, PlayAgainAsksInWhiteAboveTheMemoUntilYOrN) {
  con.setColor(3, 4);
  platform.type("yes\r\r8\r");
  EXPECT_EQ(run([&] { playAgain(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(text(14, 46, 18), "PLAY AGAIN .....? ");
  for (int col = 46; col <= 63; ++col) EXPECT_EQ(color(14, col), "15/0") << col;
  EXPECT_EQ(con.cursorRow(), 14);
  EXPECT_EQ(con.cursorCol(), 64);
  EXPECT_EQ(text(15, 40, 24), std::string(24, ' ')) << "8 is no save question here";
}

TEST_F(GameEndTest, NoClearsTheScreenAndEndsTheProgram) {
  for (const char* keys : {"N\r", "n\r", "Nope\rn\r"}) {
    SCOPED_TRACE(keys);
    con.setCursor(5, 5);
    con.printText("SOMETHING");
    platform.type(keys);
    EXPECT_EQ(run([&] { playAgain(g); }), Outcome::programEnd);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(screenBlank());
    EXPECT_EQ(g.state.playerName, "TAI");
  }
}

TEST_F(GameEndTest, YesClearsTheScreenAndEveryFieldOfTheGame) {
  GameState& s = g.state;
  s.month = 7;
  s.destination = 3;
  s.bankBalance = 12;
  s.price[arms] = 1;
  s.aboard[silk] = 2;
  s.warehouse[general] = 3;
  s.shipSize = 100;
  s.guns = 2;
  s.donationPaid = 1;
  s.showInstructions = 1;
  s.newsText = "OLD NEWS";
  for (const char* keys : {"Y\r", "y\r", "\rY\r"}) {
    SCOPED_TRACE(keys);
    platform.type(keys);
    EXPECT_EQ(run([&] { playAgain(g); }), Outcome::returned);
    EXPECT_TRUE(screenBlank());
    EXPECT_TRUE(s == GameState{});
    newGame();
  }
}

// ---------------------------------------------------------------- whole games

class WholeGameTest : public GameFixture {
 protected:
  ScreenLog screen;

  void SetUp() override {
    // Seconds 38: the clock digit 8 keeps the prices and brings no port news.
    platform.setClock(10, 0, 38);
    screen.watch(platform);
  }
  // The first screen shown from `from` on with the text at the place.
  std::size_t firstShown(int r, int c, const std::string& what, std::size_t from = 0) const {
    const int i = screen.firstSeen(r, c, what, static_cast<int>(from));
    if (i >= 0) return static_cast<std::size_t>(i);
    ADD_FAILURE() << "never shown: " << what;
    return screen.frames.size() - 1;
  }
  std::string shownText(std::size_t i, int r, int c, int length) const {
    return textAt(screen.frames.at(i), r, c, length);
  }
};

// A rich game resumed in Hong Kong borrows, banks, stores its cargo, sails
// to Shanghai and back, retires, and plays again: the new game has nothing
// of the old one, and the save file is as the resume left it.
TEST_F(WholeGameTest, BorrowBankStoreRetireAndPlayAgain) {
  const std::string saved = "3,1851,0,0,15000,0,0,1300,0,0,150,0,0,10,0,990000,9600,1,50,0\r\n";
  writeSaveFile(platform, saved + "\x1a");
  platform.type("\rTAI\rN\rY\r");
  // April 1851 in Hong Kong: the bank's 9600 has become 10000, a net worth
  // of exactly a million. Not yet.
  platform.type("N\r");
  chance.script({drawFor(1, 100),  // Tin Wo asks 1 per cent: 9900, paid
                 drawFor(2, 5)});  // the body-guards' roll, harmless at this debt
  platform.type("Y");
  platform.type("Y5000\r");  // no debt to repay; a loan of 5000
  platform.type(
      "Y900000\r"
      "1000000\r"
      "\r");  // deposit; a refused withdrawal, then none
  chance.script(quietPortMonth());
  platform.type("BG100\r");    // 100 general, 50 more than the hold takes
  platform.type("LY100\r\r");  // all of it into the warehouse, none back aboard
  platform.type("LN2");        // the offer again; no; to Shanghai
  chance.script(quietVoyage()).script(quietPortMonth());
  platform.type("L1");
  chance.script(quietVoyage());
  // June 1851: 84100 in cash, 987412 in the bank, a debt of 6050.
  platform.type("Y\r");
  platform.type("yes\rY\r");  // not a yes or no; then play again
  platform.type("\rLI\rN\rN\r");
  chance.script({drawFor(50, 100)});  // the new game's Tin Wo asks half of 400
  platform.type("8N");

  EXPECT_EQ(runProgram(con), 0);
  EXPECT_EQ(platform.keysLeft(), 0u);

  // The first visit: asked to retire at exactly a million.
  std::size_t i = firstShown(15, 40, "DO YOU WISH TO RETIRE? N");
  i = firstShown(15, 40, "Tin Wo asks $ 9900 donation for the", i);
  EXPECT_EQ(shownText(i, 16, 40, 32), "temple of the sea god Tai Cheng.");
  EXPECT_EQ(shownText(i, 17, 40, 14), "WILL YOU PAY ?");
  i = firstShown(16, 40, "How much do you wish to borrow? ", i);
  EXPECT_EQ(shownText(i, 17, 8, 11), "$    980100") << "the donation paid";
  i = firstShown(16, 40, "How much will you deposit? ", i);
  EXPECT_EQ(shownText(i, 16, 25, 11), "$      5000");
  EXPECT_EQ(shownText(i, 17, 8, 11), "$    985100");
  i = firstShown(16, 40, "You only have 910000 in the Bank.", i);
  i = firstShown(16, 40, "Want to Buy, Sell, or Leave?", i);
  EXPECT_EQ(shownText(i, 16, 8, 11), "$    910000");
  EXPECT_EQ(shownText(i, 17, 8, 11), "$     85100");
  i = firstShown(16, 40, "Do you wish to transfer cargo?", i);
  EXPECT_EQ(shownText(i, 7, 30, 10), "HOLD:  -50");
  i = firstShown(16, 40, "ABOARD THE SHIP", i);
  EXPECT_EQ(shownText(i, 11, 19, 6), "   100") << "general in the warehouse";
  EXPECT_EQ(shownText(i, 11, 47, 5), "    0") << "general aboard";
  EXPECT_EQ(shownText(i, 7, 30, 10), "HOLD:   50");
  i = firstShown(16, 40, "You have arrived at SHANGHAI, TAI", i);
  i = firstShown(16, 40, "You have arrived at HONGKONG, TAI", i);

  // The second visit: retired, and the banner and siren before the question.
  i = firstShown(15, 40, "DO YOU WISH TO RETIRE? Y", i);
  const std::size_t banner = firstShown(16, 40, "    YOU'RE A MILLIONAIRE TAI", i);
  const std::size_t asked = firstShown(14, 46, "PLAY AGAIN .....? ", banner);
  EXPECT_EQ(shownText(asked, 17, 8, 11), "$     84100");
  EXPECT_GE(platform.tones().size(), 520u);

  // Start-up again from the credits, on a cleared screen.
  std::size_t credits = asked;
  while (credits < screen.frames.size() && rowText(screen.frames[credits], 5, 18, 18) != "╔")
    ++credits;
  ASSERT_LT(credits, screen.frames.size());
  for (int r = 15; r <= 23; ++r)
    EXPECT_EQ(rowText(screen.frames[credits], r), std::string(kCols, ' ')) << r;
  i = firstShown(23, 6, "Enter your first name: LI", credits);
  // The new game: the start values, the new name alone, and Tin Wo asking
  // again, since the old game's donation is forgotten.
  i = firstShown(15, 40, "Tin Wo asks $ 200 donation for the", i);
  EXPECT_EQ(shownText(i, 2, 7, 9), " 1 - 1850");
  EXPECT_EQ(shownText(i, 16, 8, 11), "$         0");
  EXPECT_EQ(shownText(i, 16, 25, 11), "$      5000");
  EXPECT_EQ(shownText(i, 17, 8, 11), "$       400");
  EXPECT_EQ(shownText(i, 11, 19, 6), "     0");
  firstShown(15, 40, "Do you want to save, Y/N", i);
  EXPECT_EQ(chance.seeds(), (std::vector<int>{0, 0}));
  EXPECT_EQ(readSaveFile(platform), saved + kNewGameLine + "\x1a");
}

// With the game's own generator: the next game's start-up seeds it with 0,
// which keeps its low byte, so the new game goes on from where the old one
// left it rather than from the start of a run.
TEST(PlayAgainChance, TheNextGameDrawsOnFromTheGeneratorTheLastOneLeft) {
  HeadlessPlatform platform;
  platform.setClock(10, 0, 38);
  Console con{platform};
  Generator expected, fresh;
  for (int i = 0; i < 3; ++i) {
    con.random();
    expected.draw();
  }
  // The first game retires before it draws; the second draws Tin Wo's share.
  expected.seed(0);
  fresh.seed(0);
  auto donationOf400 = [](float r) { return std::floor(std::floor(r * 100) * 400 / 100); };
  const float donation = donationOf400(expected.draw());
  ASSERT_NE(donation, donationOf400(fresh.draw()));

  writeSaveFile(platform, kRichInHongKong);
  platform.type(
      "\rTAI\rN\rY\r"
      "Y\r"
      "Y\r"
      "\rLI\rN\rN\r"
      "8N");
  bool asked = false;
  const std::string question = "Tin Wo asks $" + numberToText(donation) + " donation for the";
  platform.onShow = [&](const Grid& grid) {
    asked = asked || textAt(grid, 15, 40, static_cast<int>(question.size())) == question;
  };
  EXPECT_EQ(runProgram(con), 0);
  EXPECT_TRUE(asked) << question;
}

}  // namespace
}  // namespace kl::test
