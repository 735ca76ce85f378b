#include "market/port_menu.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/number_output.h"
#include "core/number_text.h"
#include "market/prices.h"
#include "market/warehouse.h"
#include "screen/amount_question.h"
#include "screen/layout.h"
#include "screen/questions.h"
#include "screen/status_panel.h"
#include "voyage/port_events.h"

namespace kl {

namespace {

// Asks on memo line 2 until the key names a good.
Goods askGood(Game& g, const char* question) {
  // Any key that matches no good simply brings the question back, so there is no way out without
  // choosing one.
  for (;;) {
    printMemo(g.con, 2, question);
    readAnswer(g);
    for (Goods good : allGoods) {
      if (g.state.answer == std::string(1, goodsKeys[good])) return good;
    }
  }
}

// The units the cash pays for at the price. Play keeps every price above 0;
// one drifted to nearly nothing may make the count more than the numbers
// hold, and then it is as many as they do.
float affordable(const GameState& s, Goods good) {
  constexpr float kMost = std::numeric_limits<float>::max();
  return integerPart(std::clamp(s.cash / s.price[good], -kMost, kMost));
}

// The deal's results go through checked(): they are the game's own values.
void buy(Game& g) {
  const Goods good = askGood(g, "Buy what item..?");
  GameState& s = g.state;
  const float p = s.price[good];
  const float q = askAmount(
      g,
      {.ask = [&] { askBuyAmount(g, good); },
       .all = [&] { return affordable(s, good); },
       .accepts = [&](float amount) { return amount >= 0 && amount * p <= s.cash; },
       .resultsFit =
           [&](float amount) {
             return fits({s.cash - p * amount, s.aboard[good] + amount, s.holdCapacity - amount});
           }});
  s.cash = checked(s.cash - checked(p * q));
  s.aboard[good] = checked(s.aboard[good] + q);
  s.holdCapacity = checked(s.holdCapacity - q);
  clearMemo(g);
  refreshStatus(g);
}

void sell(Game& g) {
  const Goods good = askGood(g, "Sell what item..?");
  GameState& s = g.state;
  const float p = s.price[good];
  const float q = askAmount(
      g,
      {.ask = [&] { askSellAmount(g, good); },
       .all = [&] { return s.aboard[good]; },
       .accepts = [&](float amount) { return amount >= 0 && !(amount > s.aboard[good]); },
       .resultsFit =
           [&](float amount) {
             return fits({p * amount + s.cash, s.aboard[good] - amount, s.holdCapacity + amount});
           },
       .balances =
           [&](float amount) {
             // The cash as it would stand after the sale; a sale leaves the bank balance and the
             // debt alone.
             return Balances{p * amount + s.cash, s.bankBalance, s.debt};
           }});
  s.cash = checked(checked(p * q) + s.cash);
  s.aboard[good] = checked(s.aboard[good] - q);
  s.holdCapacity = checked(s.holdCapacity + q);
  clearMemo(g);
  refreshStatus(g);
}

// One menu question and what follows it; a deal returns to ask again.
void menuChoice(Game& g) {
  g.con.setColor(kPlainText);
  printMemo(g.con, 2, "Want to Buy, Sell, or Leave?");
  readAnswer(g);
  // A reference, so askGood's next answer changes it too; by then the branch has been chosen.
  const std::string& key = g.state.answer;
  if (key == "B")
    buy(g);
  else if (key == "S")
    sell(g);
  else if (key == "L")
    transferCargo(g);  // the warehouse offer where there is one, then leavePort
}

}  // namespace

void portMenu(Game& g) {
  // A whole number from 1 up: a draw of 0.05 gives 1.5, hence 1, and a draw of 0.1 or more misses
  // the event.
  const float n = integerPart(g.con.random() * 10 + 1);
  if (n == 1) {
    g.state.donationPaid = 0;
    robberyOrPolice(g);
  }
  swingPrices(g);
  refreshStatus(g);
  menuQuestion(g);
}

void menuQuestion(Game& g) {
  // A loop, not recursion: the player may come back here any number of times.
  for (;;) menuChoice(g);
}

void askBuyAmount(Game& g, Goods good) {
  Console& con = g.con;
  printMemo(con, 1, std::string("Buy how much ") + goodsNames[good], true);
  atMemoLine(con, 2);
  con.setColor(Color::brightGreen);
  con.printText("(YOU CAN AFFORD");
  con.setColor(Color::brightRed);
  printNumber(con, affordable(g.state, good));
  con.setColor(Color::brightGreen);
  con.printText(")");
  con.setColor(kPlainText);
}

void askSellAmount(Game& g, Goods good) {
  clearMemo(g);
  printMemo(g.con, 2, std::string("Sell how much ") + goodsNames[good]);
}

}  // namespace kl
