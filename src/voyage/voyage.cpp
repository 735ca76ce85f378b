#include "voyage/voyage.h"

#include <string>

#include "battle/pirates.h"
#include "core/number_output.h"
#include "core/number_text.h"
#include "flow/game_end.h"
#include "flow/turn_cycle.h"
#include "market/port_menu.h"
#include "screen/news_flash.h"
#include "screen/status_panel.h"
#include "voyage/encounters.h"

namespace kl {
void leavePort(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  if (s.holdCapacity < 0) {
    con.setColor(20);
    con.setCursor(16, 40);
    con.printText("       YOUR SHIP IS OVERLOADED!");
    con.pauseMedium();
    clearMemo(g);
    throw BackToMenu{};
  }
  for (;;) {
    clearMemo(g);
    con.setCursor(16, 40);
    con.printText("Where to now " + s.playerName + " ?....");
    readAnswer(g);
    const float v = textValue(s.answer);
    // Shown for every answer, even one that is asked again.
    con.setColor(15, 4);
    con.setCursor(2, 68);
    con.printText("at Sea   ");
    con.setColor(15, 0);
    if (v == s.location || v < 1 || v > 7) continue;
    s.destination = v;
    s.location = port::atSea;
    startNextMonth();
  }
}

void seaTurn(Game& g) {
  pirateAttackCheck(g);
  if (integerPart(g.con.random() * 10) >= 9) {
    // A further month; the ship already counts as at its destination.
    clearMemo(g);
    startNextMonth();
  }
  stormCheck(g);
  arrive(g);
}

void stormCheck(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  if (integerPart(con.random() * 100) < 96) return;
  clearMemo(g);
  con.setCursor(16, 40);
  con.printText("A STORM IS APPROACHING, " + s.playerName + "!!");
  con.pauseMedium();
  if (integerPart(con.random() * 100) >= 75) {
    s.newsText = "MAJOR STORM AT SEA SINKS " + s.playerName + " THE TRADER";
    showNews(g);
    playAgain(g);
  }
  con.setCursor(17, 40);
  con.printText("Hurray!! WE MADE IT!!");
  con.pauseMedium();
  clearMemo(g);
  if (integerPart(con.random() * 5) > 3) {
    con.pauseShort();
    // Any of the seven ports, the one just left or the one chosen included.
    const float p = integerPart(con.random() * 7) + 1;
    s.location = p;
    s.destination = p;
    con.setCursor(16, 40);
    con.printText("We've been blown off course to");
    con.setCursor(17, 40);
    con.printText(portName(s, p));
    con.pauseMedium();
    clearMemo(g);
  }
}

void arrive(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  s.location = s.destination;
  clearMemo(g);
  con.setCursor(16, 40);
  con.printText("You have arrived at " + portName(s, s.location) + ", " + s.playerName);
  con.setColor(15, 4);
  con.setCursor(2, 68);
  printField(con, "\\       \\", portName(s, s.location));
  con.setColor(15, 0);
  con.pauseMedium();
  clearMemo(g);
  if (integerPart(con.random() * 5) == 1) shipTradeOffer(g);
}

}  // namespace kl
