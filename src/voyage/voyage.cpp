#include "voyage/voyage.h"

#include <string>

#include "battle/pirates.h"
#include "core/control.h"
#include "core/number_text.h"
#include "screen/layout.h"
#include "screen/news_flash.h"
#include "screen/questions.h"
#include "screen/status_panel.h"
#include "voyage/port_events.h"

namespace kl {
void leavePort(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  if (s.holdCapacity < 0) {
    con.setColor(blinking(Color::red));
    printMemo(con, 2, "       YOUR SHIP IS OVERLOADED!");
    con.pauseMedium();
    clearMemo(g);
    return;
  }
  for (;;) {
    clearMemo(g);
    printMemo(con, 2, "Where to now " + s.playerName + " ?....");
    readAnswer(g);
    const float v = textValue(s.answer);
    // Shown for every answer, even one that is asked again.
    showLocation(con, "at Sea");
    if (v == s.location || v < port::hongKong || v > port::last) continue;
    s.destination = v;
    s.location = port::atSea;
    startNextMonth();
  }
}

float pirateAttackCheck(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  s.location = s.destination;
  // Only at a check whose seconds read 30; a paid donation keeps nobody off.
  const std::string clock = con.clockText();
  if (clock.substr(clock.size() - 2) != "30") return 0;
  const float attackers = integerPart(checked(checked(con.random() * s.shipSize) + s.guns)) + 1;
  s.newsText = "SHIPS OF MAN CHU'S PIRATE FLEET ATTACK " + s.playerName + " THE TRADER";
  showNews(g);
  return attackers;
}

void seaBattle(Game& g, float attackers) {
  if (pirateBattle(g, attackers) == BattleEnd::sunk) throw ShipLost{};
  // The month of the battle has no port steps of its own.
  arrive(g);
  startNextMonth();
}

void seaTurn(Game& g) {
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
  printMemo(con, 2, "A STORM IS APPROACHING, " + s.playerName + "!!");
  con.pauseMedium();
  if (integerPart(con.random() * 100) >= 75) {
    s.newsText = "MAJOR STORM AT SEA SINKS " + s.playerName + " THE TRADER";
    showNews(g);
    throw ShipLost{};
  }
  printMemo(con, 3, "Hurray!! WE MADE IT!!");
  con.pauseMedium();
  clearMemo(g);
  if (integerPart(con.random() * 5) > 3) {
    con.pauseShort();
    // Any of the seven ports, the one just left or the one chosen included.
    const float p = integerPart(con.random() * port::last) + 1;
    s.location = p;
    s.destination = p;
    printMemo(con, 2, "We've been blown off course to");
    printMemo(con, 3, portName(s, p));
    con.pauseMedium();
    clearMemo(g);
  }
}

void arrive(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  s.location = s.destination;
  clearMemo(g);
  printMemo(con, 2, "You have arrived at " + portName(s, s.location) + ", " + s.playerName);
  showLocation(con, portName(s, s.location));
  con.pauseMedium();
  clearMemo(g);
  if (integerPart(con.random() * 5) == 1) shipTradeOffer(g);
}

}  // namespace kl
