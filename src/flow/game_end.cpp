#include "flow/game_end.h"

#include <string>

#include "core/number_output.h"
#include "screen/layout.h"

namespace kl {
namespace {

constexpr float kSirenTone = 0.1f;  // ticks
constexpr int kSirenRuns = 10;

// The banner's three rows, 38 cells from the memo column.
const std::string kBannerRule(38, '#');
constexpr const char* kBannerName = "    YOU'RE A MILLIONAIRE \\          \\ ";

// The play-again question's place, above the memo box.
constexpr int kPlayAgainRow = 14;
constexpr int kPlayAgainColumn = 46;

bool isYes(const std::string& line) {
  return line == "Y" || line == "y";
}

bool isNo(const std::string& line) {
  return line == "N" || line == "n";
}

}  // namespace

void millionaireScreen(Game& g) {
  Console& con = g.con;
  con.setColor(blinking(Color::yellow), Color::red);
  printMemo(con, 1, kBannerRule, true);
  atMemoLine(con, 2);
  printField(con, kBannerName, g.state.playerName);
  printMemo(con, 3, kBannerRule, true);
}

void millionaireSiren(Console& con) {
  // Each tone waits for the one before to end, sleeping: nothing reads the
  // keyboard meanwhile, so keys typed wait for the next question.
  for (int run = 0; run < kSirenRuns; ++run) {
    for (int f = 3000; f >= 1000; f -= 80) con.tone(static_cast<float>(f), kSirenTone);
    for (int f = 1000; f <= 3000; f += 80) con.tone(static_cast<float>(f), kSirenTone);
  }
}

void playAgain(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  // Asked again in a loop until the line is a yes or a no.
  for (;;) {
    con.setCursor(kPlayAgainRow, kPlayAgainColumn);
    con.setColor(kPlainText, kBackground);
    con.printText("PLAY AGAIN .....");
    s.answer = con.readTextLine();
    if (isNo(s.answer)) {
      con.clearScreen();
      con.endProgram();
    }
    if (isYes(s.answer)) break;
  }
  con.clearScreen();
  // Nothing of this game goes on: the save file and the generator are all
  // that outlive it.
  s = GameState{};
}

}  // namespace kl
