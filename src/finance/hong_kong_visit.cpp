#include "finance/hong_kong_visit.h"

#include <string>

#include "core/control.h"
#include "core/number_output.h"
#include "core/number_text.h"
#include "screen/amount_question.h"
#include "screen/layout.h"
#include "screen/news_flash.h"
#include "screen/questions.h"
#include "screen/status_panel.h"
#include "voyage/port_events.h"

namespace kl {
namespace {

constexpr float kMillionaire = 1'000'000;

// Wu threatens above this debt, and his men may strike above the second.
constexpr float kThreateningDebt = 10000;
constexpr float kDangerousDebt = 20000;
// Wu lends at most this many times the player's money, cash and bank.
constexpr float kLoanFactor = 2;

// A refusal's colour stays for the question asked again, except where the
// deposit's refusal sets white back.
constexpr Color kLoanRefusal = Color::brightCyan;
constexpr Color kBankRefusal = Color::brightRed;

// Each amount question clears the memo and asks on its second line.
void askOnLineTwo(Game& g, const char* question) {
  clearMemo(g);
  printMemo(g.con, 2, question);
}

// At most the debt and at most the cash; never below zero. Nothing is always
// an answer, even with the cash below zero, where every other one is refused.
float askRepayment(Game& g) {
  const GameState& s = g.state;
  return askAmount(
      g, {.ask = [&] { askOnLineTwo(g, "How much do you wish to repay"); },
          .line = LineKind::number,
          .accepts = [&](float r) { return r == 0 || (r > 0 && !(r > s.debt) && !(r > s.cash)); },
          .balances =
              [&](float r) {
                return Balances{s.cash - r, s.bankBalance, s.debt - r};
              }});
}

// At most twice the money once any repayment is made, whatever is owed.
// Nothing is always granted, even when the money is below zero and so is the
// limit.
float askLoan(Game& g) {
  Console& con = g.con;
  const GameState& s = g.state;
  return askAmount(g, {.ask = [&] { askOnLineTwo(g, "How much do you wish to borrow"); },
                       .line = LineKind::number,
                       .accepts =
                           [&](float b) {
                             if (b < 0) return false;
                             if (b == 0) return true;
                             const float limit = kLoanFactor * (s.cash + s.bankBalance);
                             if (!(b > limit) && fits({s.debt + b, s.cash + b})) return true;
                             atMemoLine(con, 2);
                             con.setColor(kLoanRefusal);
                             con.printText("HE WON'T LEND YOU THAT MUCH!", true);
                             con.pauseMedium();
                             return false;
                           },
                       .balances =
                           [&](float b) {
                             return Balances{s.cash + b, s.bankBalance, s.debt + b};
                           }});
}

// The roll is made at every visit; only a large debt lets it strike.
void bodyGuardsRoll(Game& g) {
  GameState& s = g.state;
  const float k = integerPart(g.con.random() * 5);
  if (!(s.debt > kDangerousDebt && k == 2)) return;
  s.cash = 0;
  clearMemo(g);
  s.newsText =
      "TWO OF " + s.playerName + "'S BODY GUARDS WERE KILLED TODAY !!! ALL CASH WAS TAKEN ";
  showNews(g);
}

// "You only have" and the amount, on memo line 2 in the bank's refusal colour.
void onlyHave(Game& g, float amount, const char* where) {
  Console& con = g.con;
  atMemoLine(con, 2);
  con.setColor(kBankRefusal);
  con.printText("You only have");
  printNumber(con, amount);
  con.printText(where, true);
}

// One move between the cash and the bank, checked only against the money it
// comes from: a negative amount moves money the other way. `intoBank` is 1
// where the amount goes into the bank and -1 where it comes out. A refusal
// names what there is; only the deposit's sets white back for the question
// asked again.
float askBankMove(Game& g, const char* question, const float& from, const float& to, float intoBank,
                  const char* where, bool whiteAgain) {
  Console& con = g.con;
  const GameState& s = g.state;
  return askAmount(
      g, {.ask = [&] { askOnLineTwo(g, question); },
          .line = LineKind::number,
          .accepts =
              [&](float q) {
                if (!(q > from) && fits({to + q, from - q})) return true;
                onlyHave(g, from, where);
                if (whiteAgain) con.setColor(kPlainText);
                con.pauseLong();
                return false;
              },
          .balances =
              [&](float q) {
                return Balances{s.cash - intoBank * q, s.bankBalance + intoBank * q, s.debt};
              }});
}

float askDeposit(Game& g) {
  const GameState& s = g.state;
  return askBankMove(g, "How much will you deposit", s.cash, s.bankBalance, 1, "in CASH.", true);
}

float askWithdrawal(Game& g) {
  const GameState& s = g.state;
  return askBankMove(g, "How much will you withdraw", s.bankBalance, s.cash, -1, "in the Bank.",
                     false);
}

}  // namespace

void retirementCheck(Game& g) {
  GameState& s = g.state;
  // Cargo, aboard or stored, does not count. A sum past single precision is
  // only compared, never kept: far past the million, or far below it.
  const float netWorth = s.cash - s.debt + s.bankBalance;
  if (!(netWorth >= kMillionaire)) return;
  printMemo(g.con, 1, "DO YOU WISH TO RETIRE");
  s.answer = readMemoLine(g.con, LineKind::text).text;
  if (s.answer != "Y" && s.answer != "y") return;
  // The game's own date and the fortune judged here. The panel may still
  // show an earlier month: nothing has redrawn it since the month began, or
  // since the month before it when the voyage took one more.
  g.con.recordRetirement({s.playerName, s.month, s.year, netWorth});
  throw CaptainRetired{};
}

void hongKongVisit(Game& g) {
  retirementCheck(g);
  templeDonation(g);
  moneylender(g);
  clearMemo(g);
  bankVisit(g);
}

void moneylender(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  if (s.debt > kThreateningDebt) debtThreat(g);
  clearMemo(g);
  printMemo(con, 1, "Do you have business with the elder", true);
  printMemo(con, 2, "brother WU, the moneylender?");
  readAnswer(g);
  if (s.answer != "N") {
    // With nothing owed there is nothing to ask.
    const float r = s.debt > 0 ? askRepayment(g) : 0;
    s.debt -= r;
    s.cash -= r;
    refreshStatus(g);
    const float b = askLoan(g);
    s.debt += b;
    s.cash += b;
    refreshStatus(g);
  }
  bodyGuardsRoll(g);
}

void bankVisit(Game& g) {
  GameState& s = g.state;
  printMemo(g.con, 2, "Do you wish to visit the Bank?");
  readAnswer(g);
  if (s.answer == "N") return;
  const float d = askDeposit(g);
  s.bankBalance += d;
  s.cash -= d;
  refreshStatus(g);
  const float w = askWithdrawal(g);
  s.bankBalance -= w;
  s.cash += w;
  refreshStatus(g);
  clearMemo(g);
}

}  // namespace kl
