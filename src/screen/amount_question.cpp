#include "screen/amount_question.h"

#include <cmath>

#include "core/number_text.h"
#include "screen/questions.h"

namespace kl {
namespace {

bool isAll(const std::string& text) {
  return text == "A" || text == "a";
}

// Whether the money the amount leaves stays within the bound wherever the
// amount makes it larger. Far below single precision: years of interest
// later it still fits.
bool withinBound(const AmountQuestion& question, float amount) {
  if (!question.balances) return true;
  const Balances before = question.balances(0);
  const Balances after = question.balances(amount);
  auto grows = [](float from, float to) {
    return std::fabs(to) > std::fabs(from) && !(std::fabs(to) <= kLargestBalance);
  };
  return !grows(before.cash, after.cash) && !grows(before.bankBalance, after.bankBalance) &&
         !grows(before.debt, after.debt);
}

}  // namespace

float askAmount(Game& g, const AmountQuestion& question) {
  for (;;) {
    question.ask();
    const LineValue line = readMemoLine(g.con, question.line);
    const bool all = question.line == LineKind::text && question.all && isAll(line.text);
    float amount = line.number;
    if (all)
      amount = question.all();
    else if (question.line == LineKind::text)
      amount = textValue(line.text);
    if (!std::isfinite(amount)) continue;
    if (question.resultsFit && !question.resultsFit(amount)) continue;
    if (!(all || question.accepts(amount))) continue;
    if (withinBound(question, amount)) return amount;
  }
}

bool fits(std::initializer_list<float> results) {
  for (float r : results) {
    if (!std::isfinite(r)) return false;
  }
  return true;
}

}  // namespace kl
