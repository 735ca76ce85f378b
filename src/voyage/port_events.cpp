#include "voyage/port_events.h"

#include <cmath>
#include <string>

#include "core/number_output.h"
#include "core/number_text.h"
#include "screen/layout.h"
#include "screen/news_flash.h"
#include "screen/questions.h"
#include "screen/status_panel.h"

namespace kl {
namespace {

// A whole percentage of the cash, 0 to 99, drawn anew each time, in whole
// dollars. The share is never more than the cash, so a product past single
// precision is taken in double instead of ending the game.
float share(Game& g, float cash) {
  const float percent = integerPart(g.con.random() * 100);
  const float product = percent * cash;
  if (std::isfinite(product)) return integerPart(product / 100);
  return integerPart(static_cast<float>(static_cast<double>(percent) * cash / 100));
}

constexpr float kGunSpace = 10;  // hold units a gun takes
constexpr float kLargerShip = 50;

void overburdenedMessage(Game& g) {
  printMemo(g.con, 2, "  YOUR SHIP WOULD BE OVERBURDENED");
  g.con.pauseMedium();
  clearMemo(g);
}

}  // namespace

void templeDonation(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  if (s.donationPaid == 1) return;
  // Drawn once; the question keeps the same amount however often it is asked.
  const float donation = share(g, s.cash);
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
  // Paid: no more asking, and the lieutenant stays away, until a robbery
  // roll at the port menu clears the flag.
  s.cash = checked(s.cash - donation);
  s.donationPaid = 1;
  refreshStatus(g);
}

void debtThreat(Game& g) {
  g.state.newsText =
      "ELDER BROTHER WU THREATENS " + g.state.playerName + " FOR NOT PAYING OFF DEBTS";
  showNews(g);
}

void gunOffer(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  // Both draws every month, whether or not a gun is offered.
  const float price = integerPart(con.random() * 1000) + 501;
  const float k = integerPart(con.random() * 4) + 1;
  if (price > s.cash || k > 1) return;
  // The offer, with the price after it on the same line.
  printMemo(con, 2, "DO YOU WISH TO BUY A SHIP'S GUN");
  printMemo(con, 3, "FOR $");
  printNumber(con, price);
  readAnswer(g);
  // Only N declines: any other key buys.
  if (s.answer == "N") return;
  // A gun takes ten units of the hold: without them the sale is off.
  if (s.holdCapacity - kGunSpace < 0) {
    overburdenedMessage(g);
    return;
  }
  s.cash = checked(s.cash - price);
  s.guns = checked(s.guns + 1);
  s.holdCapacity = checked(s.holdCapacity - kGunSpace);
  refreshStatus(g);
  clearMemo(g);
}

void lieutenantVisit(Game& g) {
  Console& con = g.con;
  const GameState& s = g.state;
  // Drawn every month, whatever the flag and the port.
  const float k = integerPart(con.random() * 10);
  if (s.donationPaid != 0 || k <= 7 || s.location == port::hongKong) return;
  // Told, not asked: the memo stays a while and is cleared.
  printMemo(con, 1, "Man Chu has sent a Lieutenant.");
  printMemo(con, 2, "He says his Admiral wishes to see");
  printMemo(con, 3, s.playerName + " in HongKong NOW.");
  con.pauseMedium();
  clearMemo(g);
}

void shipTradeOffer(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  const float price = integerPart(con.random() * 500) + 1000;
  // Offered only when the cash is more than the price; any key but N buys.
  if (!(s.cash > price)) return;
  printMemo(con, 1, "Do you wish to trade your ship " + s.playerName);
  printMemo(con, 2, "for one with 50% more capacity");
  printMemo(con, 3, "by paying $");
  printNumber(con, price);
  readAnswer(g);
  if (s.answer != "N") {
    // Fifty units more, whatever the ship's size; the panel shows them at
    // its next refresh.
    s.cash = checked(s.cash - price);
    s.holdCapacity = checked(s.holdCapacity + kLargerShip);
    s.shipSize = checked(s.shipSize + kLargerShip);
  }
  clearMemo(g);
}

void robberyOrPolice(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  const float k = integerPart(con.random() * 10);
  // The robbery: a share of the cash, told in the news.
  if (k >= 7) {
    const float amount = share(g, s.cash);
    s.cash = checked(s.cash - amount);
    clearMemo(g);
    s.newsText = "TODAY " + s.playerName + " WAS BEATEN UP AND ROBBED OF $" + numberToText(amount) +
                 " CASH !!";
    // The port menu redraws the panel right after.
    showNews(g);
    return;
  }
  // The police look only for opium aboard; the warehouse is never searched.
  if (s.aboard[opium] == 0) return;
  // The fine is a share of the cash; the opium is seized and its room in
  // the hold freed.
  const float fine = share(g, s.cash);
  s.cash = checked(s.cash - fine);
  refreshStatus(g);
  s.newsText =
      "LOCAL POLICE SEIZE OPIUM AND FINE " + s.playerName + " $" + numberToText(fine) + "!!";
  s.holdCapacity = checked(s.holdCapacity + s.aboard[opium]);
  s.aboard[opium] = 0;
  refreshStatus(g);
  showNews(g);
  clearMemo(g);
}

}  // namespace kl
