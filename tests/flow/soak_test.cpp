// Thousands of random keys through whole runs of the program: every run must
// end by the script running out or by the program's own end, never by a
// failure or a hang.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/control.h"
#include "flow/program.h"
#include "support/headless/headless_platform.h"
#include "support/random_keys.h"
#include "support/save_file.h"
#include "support/screen_text.h"

namespace kl::test {
namespace {

// The headless platform that also notes the stack frame of every key wait,
// so that a question which re-asked itself by recursion would show up.
class ProbedPlatform : public HeadlessPlatform {
 public:
  // Long play that looks at no tone or pause needs no record of them.
  ProbedPlatform() { keepRecords(false); }
  std::set<std::uintptr_t> keyWaitFrames;
  Key waitKey() override {
    keyWaitFrames.insert(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    return HeadlessPlatform::waitKey();
  }
};

std::string screenText(const Grid& grid) {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += rowText(grid, r) + "\n";
  return out;
}

TEST(SoakTest, RandomKeysThroughManyGamesEndCleanly) {
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int> second(0, 59);
  std::uniform_int_distribution<int> coin(0, 1);
  const int runs = 150;
  int arrivals = 0, keys = 0, clockReads = 0, saveQuestions = 0;
  std::set<std::uintptr_t> clockFrames, keyWaitFrames;
  std::string saved;  // the save file, carried from run to run
  for (int game = 0; game < runs; ++game) {
    ProbedPlatform platform;
    if (!saved.empty()) writeSaveFile(platform, saved);
    platform.onShow = [&](const Grid& grid) {
      if (textAt(grid, 16, 40, 19) == "You have arrived at") ++arrivals;
      if (textAt(grid, 15, 40, 24) == "Do you want to save, Y/N") ++saveQuestions;
    };
    platform.setClock(9 + game % 12, second(rng), second(rng));
    Console con(platform);
    // Start-up's seedRandom(0) keeps the low byte of the generator's state:
    // draws taken now give each run its own sequence of chances.
    for (int i = second(rng) * 4; i > 0; --i) con.random();
    // Through the title and the questions of start-up, resuming or not.
    platform.type("\rTAI\rN\r");
    platform.type(coin(rng) != 0 ? "Y\r" : "N\r");
    // Every 25th run holds the 8 down for longer than any stack would last
    // if each further 8 asked the save question again by recursion.
    typeRandomKeys(platform, rng, 2000, game % 25 == 0 ? 60000 : 1);
    const std::size_t queued = platform.keysLeft();
    try {
      int status = runProgram(con);
      ASSERT_EQ(status, 0) << "game " << game << "\n" << screenText(con.grid());
    } catch (const ScriptExhausted&) {
      // The keys ran out in the middle of play.
    }
    keys += static_cast<int>(queued - platform.keysLeft());
    clockReads += platform.clockReads();
    clockFrames.insert(platform.clockReadFrames().begin(), platform.clockReadFrames().end());
    keyWaitFrames.insert(platform.keyWaitFrames.begin(), platform.keyWaitFrames.end());
    if (std::ifstream(platform.filePath("NAM$.DAT"))) saved = readSaveFile(platform);
  }
  // Enough play to matter: the keys were read and ships sailed.
  EXPECT_GT(keys, 20000);
  EXPECT_GT(arrivals, runs);
  // A flat stack: months and games all read the clock from a handful of
  // depths (prices and news, a new or a resumed game), however long the play.
  EXPECT_GT(clockReads, 2000);
  EXPECT_LE(clockFrames.size(), 8u) << clockReads;
  // Long runs of 8 met the save question, and every question waited for its
  // key from one of a few dozen depths at most (one for each place that
  // asks, and one for the save question reached from each; 27 measured, 43
  // in the sanitizers' build); a question re-asked by recursion would add
  // one for every answer.
  EXPECT_GT(saveQuestions, 100000);
  EXPECT_LE(keyWaitFrames.size(), 64u);
}

// A player who meets the end of a game as a tester would and presses random
// keys everywhere else: at every other start-up resumes a saved game rich
// enough to retire at once, mostly retires when asked, and always plays
// again. No 8 is pressed, so one run of the program holds all the games.
class EndlessPlayer : public ProbedPlatform {
 public:
  EndlessPlayer(std::mt19937& rng, int keys) : rng_(rng), keysToType_(keys) {}

  int games = 0;                   // play again answered Y
  int retirements = 0;             // retire answered Y
  int freshGames = 0;              // new games whose first question was checked
  std::vector<std::string> leaks;  // what a new game showed of an old one

  void show(const Grid& grid) override {
    screen_ = &grid;
    overloaded_ = overloaded_ || textAt(grid, 16, 47, 24) == "YOUR SHIP IS OVERLOADED!";
    ProbedPlatform::show(grid);
  }
  void waitForKey() override {
    if (keysLeft() == 0 && keysToType_ > 0) answer();
    ProbedPlatform::waitForKey();
  }

 private:
  bool shows(int r, int c, std::string_view what) const {
    return textAt(*screen_, r, c, static_cast<int>(what.size())) == what;
  }
  bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(rng_) < percent; }

  void answer() {
    --keysToType_;
    const Grid& s = *screen_;
    if (shows(14, 46, "PLAY AGAIN .....")) {
      // Now and then a line that is neither yes nor no first.
      if (chance(10)) return type("yes\r");
      ++games;
      resumeAnswered_ = false;
      return type("Y\r");
    }
    if (shows(15, 40, "DO YOU WISH TO RETIRE? ") && s.cursorRow == 15 && s.cursorCol == 63) {
      const bool retire = chance(90);
      retirements += retire;
      return type(retire ? "Y\r" : "N\r");
    }
    if (!resumeAnswered_ && s.cursorRow == 23 && shows(23, 6, "Do you wish to resume")) {
      resumeAnswered_ = true;
      const bool resume = chance(50);
      checkFresh_ = !resume;
      return type(resume ? "Y\r" : "N\r");
    }
    if (checkFresh_) {
      checkFresh_ = false;
      checkFreshGame();
    }
    if (overloaded_) {
      // Back at the menu question after a refused departure: sell it all.
      overloaded_ = false;
      return type("SOA\rSSA\rSAA\rSGA\r");
    }
    typeRandomKey();
  }

  // A new game's first question is Tin Wo's, over the new game's panel.
  void checkFreshGame() {
    ++freshGames;
    const std::pair<std::pair<int, int>, std::string_view> expected[] = {
        {{17, 40}, "WILL YOU PAY ?"}, {{2, 7}, " 1 - 1850 "},   {{16, 8}, "$         0"},
        {{16, 25}, "$      5000"},    {{17, 8}, "$       400"}, {{7, 30}, "HOLD:   50"},
        {{7, 42}, "GUNS:  0 "},       {{8, 19}, "     0"},      {{9, 19}, "     0"},
        {{10, 19}, "     0"},         {{11, 19}, "     0"},     {{8, 47}, "    0"},
        {{9, 47}, "    0"},           {{10, 47}, "    0"},      {{11, 47}, "    0"},
    };
    for (const auto& [place, what] : expected) {
      if (!shows(place.first, place.second, what))
        leaks.push_back(std::string(what) + " at " + std::to_string(place.first) + "," +
                        std::to_string(place.second) + ": " +
                        textAt(*screen_, place.first, place.second, static_cast<int>(what.size())));
    }
  }

  // At a typed line (the cursor shows) a whole line at once: mostly a short
  // amount or none, so that amounts get through. No amount is negative:
  // stocks then never fall below zero, where only a negative amount could
  // move them again.
  void typeRandomKey() {
    const std::string& common = kCommonKeys;
    std::uniform_int_distribution<int> pick(0, 999);
    if (screen_->cursorVisible) {
      const int p = pick(rng_);
      std::string line;
      if (p >= 950) {
        line = p < 975 ? "A" : "12x";
      } else if (p >= 300) {
        for (int digits = 1 + pick(rng_) % 3; digits > 0; --digits)
          line += static_cast<char>('0' + pick(rng_) % 10);
        if (p % 20 == 0) line += ".5";
      }
      return type(line + "\r");
    }
    const int p = pick(rng_);
    if (p < 950) {
      type(std::string(1, common[static_cast<std::size_t>(pick(rng_)) % common.size()]));
    } else if (p < 980) {
      // Any byte but the 8 that would end the run.
      auto code = static_cast<std::uint8_t>(1 + pick(rng_) * 254 / 999);
      pushKey(Key{code == '8' ? std::uint8_t{'9'} : code, 0});
    } else {
      pushExtended(static_cast<std::uint8_t>(71 + pick(rng_) % 13));
    }
  }

  std::mt19937& rng_;
  int keysToType_;
  const Grid* screen_ = nullptr;
  bool resumeAnswered_ = false;
  bool checkFresh_ = false;
  bool overloaded_ = false;
};

// Game after game in one run of the program, ended by storms, by retiring
// and by whatever else sinks a ship: each new game starts from nothing, and
// the stack is as flat after the last game as after the first.
TEST(SoakTest, GameAfterGameEndsByRetiringOrSinkingAndPlaysAgain) {
  std::mt19937 rng(20240607);
  EndlessPlayer player(rng, 300000);
  // Hong Kong, two million in cash and no debt.
  writeSaveFile(player, kRichInHongKong);
  // Seconds 13: the price table's third row every month, and no port news.
  player.setClock(10, 0, 13);
  Console con(player);
  EXPECT_THROW(runProgram(con), ScriptExhausted);
  EXPECT_GE(player.retirements, 30);
  EXPECT_GE(player.games - player.retirements, 30) << "games lost at sea";
  EXPECT_GE(player.freshGames, 25);
  EXPECT_TRUE(player.leaks.empty()) << player.leaks.size() << " leaks, first: " << player.leaks[0];
  // Each place that waits for a key does so from one depth, whichever game
  // it is: a game started inside the last one would add depths with every game.
  EXPECT_LE(player.keyWaitFrames.size(), 64u) << player.games << " games";
  EXPECT_LE(player.clockReadFrames().size(), 8u);
}

TEST(SoakTest, AHundredThousandEightsThenNEndCleanly) {
  ProbedPlatform platform;
  platform.setClock(10, 0, 38);  // no port news before the menu question
  int asked = 0;
  platform.onShow = [&](const Grid& grid) {
    if (textAt(grid, 15, 40, 24) == "Do you want to save, Y/N") ++asked;
  };
  Console con(platform);
  platform.type("\rTAI\rN\rN\r");
  platform.type(std::string(100000, '8'));
  platform.type("N");
  EXPECT_EQ(runProgram(con), 0);
  EXPECT_EQ(platform.keysLeft(), 0u);
  EXPECT_GE(asked, 100000);
  EXPECT_FALSE(std::ifstream(platform.filePath("NAM$.DAT")).good());
  // The title's line, the two start-up questions, the menu question and the
  // save question: each from one depth however often it is asked.
  EXPECT_LE(platform.keyWaitFrames.size(), 5u);
}

}  // namespace
}  // namespace kl::test

// ---------------------------------------------------------------- battles

namespace kl::test {
namespace {

// Also notes the frames of the battle's timed key waits.
class BattleProbedPlatform : public ProbedPlatform {
 public:
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override {
    keyWaitFrames.insert(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    return ProbedPlatform::waitKeyFor(limit);
  }
};

// Random keys with the battle's own F and R among them.
void typeKeysWithBattles(HeadlessPlatform& platform, std::mt19937& rng, int count) {
  static const std::string battleKeys = "FfRr";
  std::uniform_int_distribution<int> pick(0, 3);
  for (int i = 0; i < count; i += 4) {
    typeRandomKeys(platform, rng, 3, 1);
    platform.type(std::string(1, battleKeys[static_cast<std::size_t>(pick(rng))]));
  }
}

// A captain resumed in Shanghai with three guns and money to spare, who can
// win a battle as well as flee or sink.
const std::string kArmedCaptain =
    "3,1851,0,0,15000,0,0,1300,0,0,150,0,0,10,1000,20000,0,2,20,3\r\n\x1a";

TEST(SoakTest, RandomKeysMeetThePiratesAtSecondThirty) {
  std::mt19937 rng(20261224);
  std::uniform_int_distribution<int> minute(0, 59);
  const int runs = 40;
  int battles = 0, volleys = 0, victories = 0, escapes = 0, sinkings = 0;
  std::set<std::uintptr_t> keyWaitFrames;
  for (int game = 0; game < runs; ++game) {
    BattleProbedPlatform platform;
    const bool armed = game % 2 == 0;
    if (armed) writeSaveFile(platform, kArmedCaptain);
    // Every voyage of these runs is attacked.
    platform.setClock(9 + game % 12, minute(rng), 30);
    // Each message counts once as it appears, however many screens it stands.
    bool wasShip = false, wasFiring = false, wasBooty = false, wasAway = false, wasSunk = false;
    auto appeared = [](bool now, bool& was) {
      const bool fresh = now && !was;
      was = now;
      return fresh ? 1 : 0;
    };
    platform.onShow = [&](const Grid& grid) {
      battles += appeared(textAt(grid, 11, 28, 3) == "▓██", wasShip);
      volleys += appeared(
          textAt(grid, 15, 40, 22) == "THEY'RE FIRING ON US, " && textAt(grid, 9, 35, 3) == " o ",
          wasFiring);
      victories +=
          appeared(textAt(grid, 15, 40, 34) == "You have captured some booty worth", wasBooty);
      escapes += appeared(textAt(grid, 15, 40, 12) == "YOU GOT AWAY", wasAway);
      sinkings += appeared(rowText(grid, 16, 40, 77).find("SHIP'S OF MAN CHU") != std::string::npos,
                           wasSunk);
    };
    Console con(platform);
    for (int i = minute(rng) * 4; i > 0; --i) con.random();
    platform.type(armed ? "\rTAI\rN\rY\r" : "\rTAI\rN\rN\r");
    typeKeysWithBattles(platform, rng, 3000);
    try {
      ASSERT_EQ(runProgram(con), 0) << "game " << game << "\n" << screenText(con.grid());
    } catch (const ScriptExhausted&) {
    }
    keyWaitFrames.insert(platform.keyWaitFrames.begin(), platform.keyWaitFrames.end());
  }
  // Many battles, and each way out of one.
  EXPECT_GT(battles, runs);
  EXPECT_GT(volleys, battles);
  EXPECT_GT(victories, 0);
  EXPECT_GT(escapes, 0);
  EXPECT_GT(sinkings, 0);
  // However many battles and volleys, the keys are waited for from a few
  // depths only.
  EXPECT_LE(keyWaitFrames.size(), 40u);
}

}  // namespace
}  // namespace kl::test
