#include "screen/amount_question.h"

#include <cmath>

#include "core/number_text.h"

namespace kl {
namespace {

bool isAll(const std::string& text) {
  return text == "A" || text == "a";
}

}  // namespace

float askAmount(Game& g, const AmountQuestion& question) {
  for (;;) {
    question.ask();
    const LineValue line = g.con.readLine("", true, false, question.line);
    float amount = line.number;
    if (question.line == LineKind::text) {
      if (question.all && isAll(line.text)) return question.all();
      amount = textValue(line.text);
    }
    if (!std::isfinite(amount) || !std::isfinite(amount * question.unitPrice)) continue;
    if (question.accepts(amount)) return amount;
  }
}

bool fits(std::initializer_list<float> results) {
  for (float r : results) {
    if (!std::isfinite(r)) return false;
  }
  return true;
}

}  // namespace kl
