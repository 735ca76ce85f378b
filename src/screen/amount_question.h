#pragma once
// Every amount the player types has one shape: the question is printed, a
// line is read, the amount is checked, and a refused amount is asked again.
#include <functional>
#include <initializer_list>

#include "core/game.h"

namespace kl {

// The money as an amount would leave it.
struct Balances {
  float cash = 0;
  float bankBalance = 0;
  float debt = 0;
};

struct AmountQuestion {
  // Prints the question before every reading. Whether it clears the memo
  // first, and in which colours it writes, is its own affair.
  std::function<void()> ask;
  // Read as text, where a text that is not a number counts as 0; or as a
  // number, which the line entry itself asks for again until it gets one.
  LineKind line = LineKind::text;
  // With a text line: the amount the whole text "A" or "a" stands for, taken
  // as it is. Left empty, "A" is a text like any other and counts as 0.
  std::function<float()> all = {};
  // Whether the amount is taken; a refusal may first show why, and may
  // leave colours for the question asked again.
  std::function<bool(float amount)> accepts;
  // Whether every value the amount changes still fits single precision (see
  // `fits`), its cost among them where it is paid for; left empty, only the
  // amount itself is looked at. It judges the amount "A" stands for as well,
  // which `accepts` never sees.
  std::function<bool(float amount)> resultsFit = {};
  // Where the amount moves money: the cash, the bank balance and the debt as
  // it would leave them (as 0 leaves them: the money as it is). An amount
  // that makes one of them larger in size than kLargestBalance is refused;
  // one that makes them smaller never is for it.
  std::function<Balances(float amount)> balances = {};
};

// Asks until an amount is taken and returns it. A typed amount too large for
// single precision, or whose results do not fit, is refused without a
// message, before `accepts` sees it; so is one `accepts` takes that would
// leave a balance beyond kLargestBalance: it never ends the game.
float askAmount(Game& g, const AmountQuestion& question);

// Whether every result an amount would give fits single precision. A
// question whose amount moves money or goods between two places refuses an
// amount for which one does not, so that a typed amount never ends the game.
bool fits(std::initializer_list<float> results);

}  // namespace kl
