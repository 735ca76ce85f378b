#include "screen/news_flash.h"

#include <map>
#include <string>

#include "support/game_fixture.h"

namespace kl::test {
namespace {

// 67 characters, the first one easy to spot.
const std::string kNews = "NEWS: THE PRICE OF OPIUM HAS FALLEN SHARPLY IN SHANGHAI THIS MONTH.";

class NewsFlashTest : public GameFixture {
 protected:
  void SetUp() override {
    newGame();
    con.setColor(12, 0);
    // Old text in the memo rows, columns 39 to 78.
    for (int r : {15, 16, 17}) {
      con.setCursor(r, 39);
      con.printText(std::string(40, 'x'));
    }
    con.setColor(12, 0);
  }

  // The grid at each pause of the ticker, by step number from 1.
  std::map<int, Grid> steps;
  void watchSteps() {
    platform.onShow = [this](const Grid& grid) {
      // Tones show the screen before they sound; after the siren only pauses do.
      if (platform.tones().size() == 52)
        steps[static_cast<int>(platform.sleeps().size()) + 1] = grid;
    };
  }
  std::string at(int step, int r, int c, int length = 1) {
    return textAt(steps.at(step), r, c, length);
  }
};

TEST_F(NewsFlashTest, EmptyNewsDoesNothing) {
  Grid before = con.grid();
  showNews(g);
  EXPECT_TRUE(platform.tones().empty());
  EXPECT_TRUE(platform.sleeps().empty());
  EXPECT_TRUE(con.grid().cells == before.cells);
}

TEST_F(NewsFlashTest, SirenThenOnePauseBriefPerStep) {
  ASSERT_EQ(kNews.size(), 67u);
  g.state.newsText = kNews;
  showNews(g);

  ASSERT_EQ(platform.tones().size(), 52u);
  for (int k = 0; k < 26; ++k) {
    EXPECT_EQ(platform.tones()[static_cast<std::size_t>(k)].hertz,
              3000.0f - 80.0f * static_cast<float>(k));
    EXPECT_EQ(platform.tones()[static_cast<std::size_t>(26 + k)].hertz,
              1000.0f + 80.0f * static_cast<float>(k));
  }
  for (const auto& t : platform.tones())
    EXPECT_NEAR(static_cast<double>(t.duration.count()), 1e6 / 182, 1.0);

  HeadlessPlatform reference;
  Console timer{reference};
  timer.pauseBrief();
  ASSERT_EQ(platform.sleeps().size(), 146u);
  for (const auto& s : platform.sleeps()) EXPECT_EQ(s, reference.sleeps()[0]);
  EXPECT_TRUE(g.state.newsText.empty());
}

TEST_F(NewsFlashTest, TickerMovesOneColumnPerStepBetweenTheRules) {
  g.state.newsText = kNews;
  watchSteps();
  showNews(g);
  const std::string ticker =
      std::string(40, ' ') + " **** NEWS FLASH ****   " + kNews + "   *** END *** ";
  const int length = static_cast<int>(ticker.size());
  ASSERT_EQ(length, 146);
  ASSERT_EQ(steps.size(), 146u);

  // Old text in the window is gone from the first step.
  EXPECT_EQ(at(1, 16, 40, 38), std::string(38, ' '));
  EXPECT_EQ(at(4, 16, 77), " ");
  EXPECT_EQ(at(5, 16, 77), "*");
  EXPECT_EQ(at(27, 16, 77), " ");
  EXPECT_EQ(at(28, 16, 77), "N");
  EXPECT_EQ(at(65, 16, 40), "N");
  EXPECT_EQ(at(66, 16, 40), "E");

  // Position p of the ticker stands in column 40 + p - i at step i; past its
  // end the final blank has been carried through.
  for (int i = 1; i <= length; ++i)
    for (int col = 40; col <= 77; ++col) {
      int p = i + col - 40;
      std::string want =
          p <= length ? std::string(1, ticker[static_cast<std::size_t>(p - 1)]) : " ";
      ASSERT_EQ(at(i, 16, col), want) << "step " << i << " column " << col;
    }

  // The rules open from the right, one column per step.
  for (int i : {1, 2, 37, 38, 108}) {
    int from = std::max(78 - i, 40);
    for (int r : {15, 17}) {
      std::string rule;
      for (int c = from; c <= 77; ++c) rule += "═";
      EXPECT_EQ(at(i, r, from, 78 - from), rule) << "step " << i;
      if (from > 40) {
        EXPECT_EQ(at(i, r, from - 1), "x") << "step " << i;
      }
    }
  }
  // They close from step 109 on: its blank goes in after its pause.
  EXPECT_EQ(at(109, 15, 77), "═");
  EXPECT_EQ(at(110, 15, 77), " ");
  EXPECT_EQ(at(110, 17, 76), "═");
  EXPECT_EQ(at(146, 15, 40, 2), "═ ");
  EXPECT_EQ(at(146, 17, 41), " ");
}

TEST_F(NewsFlashTest, LeavesTheMemoBlankExceptColumn78AndColour15) {
  g.state.newsText = kNews;
  showNews(g);
  for (int r : {15, 16, 17}) {
    EXPECT_EQ(text(r, 39, 40), "x" + std::string(38, ' ') + "x") << "row " << r;
    EXPECT_EQ(color(r, 40), "7/0") << "row " << r;
    EXPECT_EQ(color(r, 78), "12/0") << "row " << r;
  }
  EXPECT_TRUE(g.state.newsText.empty());
  con.setCursor(1, 1);
  con.printText("X");
  EXPECT_EQ(color(1, 1), "15/0");
}

TEST_F(NewsFlashTest, EachFlashHasItsOwnSirenAndTicker) {
  g.state.newsText = "A";
  showNews(g);
  g.state.newsText = "BC";
  showNews(g);
  EXPECT_EQ(platform.tones().size(), 104u);
  EXPECT_EQ(platform.sleeps().size(), 80u + 81u);
}

}  // namespace
}  // namespace kl::test
