#include "finance/hong_kong_visit.h"

#include "flow/game_end.h"
#include "voyage/encounters.h"

namespace kl {

void hongKongVisit(Game& g) {
  retirementCheck(g);
  templeDonation(g);
  debtThreat(g);
  moneylender(g);
  bankVisit(g);
}

// Wu's business and the bank open in a later version of the game.
void moneylender(Game&) {}
void bankVisit(Game&) {}

}  // namespace kl
