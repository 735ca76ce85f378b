/*
 * Checks the status panel and the memo box by drawing on the headless console and reading
 * characters and colours back from its grid. The panel tests change the game state, call
 * refreshStatus over a main screen drawn once in SetUp, and compare fixed stretches of a row, so
 * padding counts as much as the value. The memo test fills the box and its two side columns
 * beforehand, so a blank too short or too long shows up.
 */
#include "screen/status_panel.h"

#include <string>

#include "screen/main_screen.h"
#include "support/game_fixture.h"

namespace kl::test {
namespace {

class StatusPanelTest : public GameFixture {
 protected:
  void SetUp() override {
    newGame();
    drawMainScreen(g);
  }
};

TEST_F(StatusPanelTest, WideWarehouseStockRunsOverTheBoxEdge) {
  g.state.warehouse[opium] = 1000000;
  refreshStatus(g);
  // Eight characters from column 19 end at column 26, one short of the manifest box edge at 27.
  // The leading % marks a number too wide for its field.
  EXPECT_EQ(text(8, 19, 8), "%1000000");
  EXPECT_EQ(text(8, 27, 1), "║");  // the manifest box is untouched
}

TEST_F(StatusPanelTest, FieldsRoundAsTheirPicturesSay) {
  g.state.holdCapacity = -5;
  g.state.cash = 400.7f;
  g.state.bankBalance = 400.5f;
  g.state.debt = 0.5f;
  g.state.price[silk] = 12.345f;
  g.state.aboard[arms] = 3;
  g.state.location = port::atSea;
  refreshStatus(g);
  EXPECT_EQ(text(7, 30, 10), "HOLD:   -5");
  EXPECT_EQ(text(17, 8, 11), "$       400");
  // With halves going up, 400.7 and 400.5 would both show 401, yet one of these two fields must
  // show 400: they do not share one rounding rule.
  EXPECT_EQ(text(16, 8, 11), "$       401");
  EXPECT_EQ(text(16, 25, 11), "$         1");
  // The float nearest to 12.345 lies slightly above it, so two decimals give 12.35.
  EXPECT_EQ(text(9, 68, 10), "$    12.35");
  EXPECT_EQ(text(10, 47, 5), "    3");
  EXPECT_EQ(text(2, 68, 9), "AT SEA   ");
}

TEST_F(StatusPanelTest, ShorterValuesLeaveNoRemains) {
  g.state.month = 12;
  g.state.guns = 10;
  g.state.location = 6;  // SINGAPORE, all nine columns
  refreshStatus(g);
  EXPECT_EQ(text(2, 7, 11), " 12 - 1850 ");
  EXPECT_EQ(text(7, 42, 10), "GUNS:  10 ");
  EXPECT_EQ(text(2, 68, 9), "SINGAPORE");
  // The screen is not redrawn between the two refreshes, so the shorter texts must carry their own
  // trailing blanks to cover the longer ones.
  g.state.month = 1;
  g.state.guns = 2;
  g.state.location = port::hongKong;
  refreshStatus(g);
  EXPECT_EQ(text(2, 7, 11), " 1 - 1850  ");
  EXPECT_EQ(text(7, 42, 10), "GUNS:  2  ");
  EXPECT_EQ(text(2, 68, 9), "HONGKONG ");
}

TEST_F(StatusPanelTest, LeavesCyanOnBlackAtRow8Column1) {
  con.setColor(12, 4);
  refreshStatus(g);
  EXPECT_EQ(con.cursorRow(), 8);
  EXPECT_EQ(con.cursorCol(), 1);
  con.printText("X");
  EXPECT_EQ(color(8, 1), "3/0");
  // The date is printed over the caller's background, 4; black is set later in the refresh.
  EXPECT_EQ(color(2, 7), "15/4");
}

class MemoTest : public GameFixture {
 protected:
  void SetUp() override {
    newGame();
    drawMainScreen(g);
    con.setColor(14, 0);
    for (int r : {15, 16, 17}) {
      con.setCursor(r, 39);
      con.printText(std::string(41, 'x'));  // columns 39 to 79
    }
  }
  // Hides the fixture's function of the same name and is stricter: the x on columns 39 and 79 must
  // survive.
  void expectMemoBlank() {
    for (int r : {15, 16, 17}) {
      EXPECT_EQ(text(r, 39, 41), "x" + std::string(39, ' ') + "x") << "row " << r;
      EXPECT_EQ(color(r, 40), "12/0") << "row " << r;
    }
  }
};

TEST_F(MemoTest, ClearMemoBlanksColumns40To78InTheCurrentColour) {
  con.setColor(12);
  clearMemo(g);
  expectMemoBlank();
  EXPECT_EQ(con.cursorRow(), 18);
  EXPECT_EQ(con.cursorCol(), 1);
}

}  // namespace
}  // namespace kl::test
