#include "voyage/encounters.h"

#include <string>

#include "core/number_output.h"
#include "core/number_text.h"
#include "screen/layout.h"
#include "screen/news_flash.h"
#include "screen/status_panel.h"

namespace kl {
namespace {

// A whole percentage of the cash, 0 to 99, drawn anew each time, in whole
// dollars.
float shareOfCash(Game& g) {
  const float percent = integerPart(g.con.random() * 100);
  return integerPart(checked(percent * g.state.cash) / 100);
}

}  // namespace

void templeDonation(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  if (s.donationPaid == 1) return;
  const float donation = shareOfCash(g);
  // The same donation is asked again until the key is Y or N.
  do {
    printMemo(con, 1, "Tin Wo asks $");
    printNumber(con, donation);
    con.printText("donation for the");
    printMemo(con, 2, "temple of the sea god Tai Cheng.");
    printMemo(con, 3, "WILL YOU PAY ?");
    readAnswer(g);
  } while (s.answer != "Y" && s.answer != "N");
  if (s.answer == "N") return;
  s.cash = checked(s.cash - donation);
  s.donationPaid = 1;
  refreshStatus(g);
}

void debtThreat(Game& g) {
  g.state.newsText =
      "ELDER BROTHER WU THREATENS " + g.state.playerName + " FOR NOT PAYING OFF DEBTS";
  showNews(g);
}

// The chance encounters stand at their places in the month; they take effect
// in a later version of the game.
void gunOffer(Game&) {}
void lieutenantVisit(Game&) {}
void shipTradeOffer(Game&) {}
void robberyOrPolice(Game&) {}

}  // namespace kl
