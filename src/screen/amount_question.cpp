#include "screen/amount_question.h"

#include <cmath>

#include "core/number_text.h"
#include "screen/questions.h"

namespace kl {
namespace {

bool isAll(const std::string& text) {
  return text == "A" || text == "a";
}

// Whether the bank balance and the debt the amount leaves survive next
// month's interest. Nothing is always an answer: it changes neither, so it
// is never what overflows them.
bool fitsNextMonth(const AmountQuestion& question, float amount) {
  if (!question.bankAndDebt || amount == 0) return true;
  const BankAndDebt after = question.bankAndDebt(amount);
  return fits({withBankInterest(after.bankBalance), withDebtInterest(after.debt)});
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
    // Taken, and then judged as the next month will find it.
    if (fitsNextMonth(question, amount)) return amount;
  }
}

bool fits(std::initializer_list<float> results) {
  for (float r : results) {
    if (!std::isfinite(r)) return false;
  }
  return true;
}

}  // namespace kl
