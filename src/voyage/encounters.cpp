#include "voyage/encounters.h"

namespace kl {

// The chance encounters stand at their places in the month; they take effect
// in a later version of the game.
void templeDonation(Game&) {}
void debtThreat(Game&) {}
void gunOffer(Game&) {}
void lieutenantVisit(Game&) {}
void shipTradeOffer(Game&) {}
void robberyOrPolice(Game&) {}

}  // namespace kl
