#include "flow/turn_cycle.h"

#include <cmath>

#include "core/control.h"
#include "core/number_text.h"
#include "finance/hong_kong_visit.h"
#include "market/port_menu.h"
#include "market/prices.h"
#include "voyage/port_events.h"
#include "voyage/voyage.h"

namespace kl {
namespace {

// The steps of one month, from the interest to the port menu, which never
// returns: the month ends when something starts the next one.
[[noreturn]] void oneMonth(Game& g) {
  monthlyStep(g);
  choosePrices(g);
  if (g.state.location == port::atSea) monthAtSea(g);
  if (g.state.location == port::hongKong) hongKongVisit(g);
  gunOffer(g);
  rollNews(g);
  lieutenantVisit(g);
  portMenu(g);
}

}  // namespace

void turnCycle(Game& g) {
  // Each month ends by throwing NextMonth out of whatever was under way, so
  // the stack is the same at the start of every pass.
  for (;;) {
    try {
      oneMonth(g);
    } catch (const NextMonth&) {
    }
  }
}

void monthAtSea(Game& g) {
  const float attackers = pirateAttackCheck(g);
  if (attackers > 0) {
    // The battle is fought at the prices of the port the ship now counts as
    // at, the row of the port's own number.
    setPriceRow(g, static_cast<int>(g.state.location));
    seaBattle(g, attackers);
  }
  seaTurn(g);
}

void monthlyStep(Game& g) {
  GameState& s = g.state;
  s.bankBalance = std::floor(checked(withBankInterest(s.bankBalance)));
  s.debt = std::floor(checked(withDebtInterest(s.debt)));
  s.month = checked(s.month + 1);
  if (s.month > 12) {
    s.year = checked(s.year + 1);
    s.month = 1;
  }
}

}  // namespace kl
