#include "battle/pirates.h"

namespace kl {

void pirateAttackCheck(Game& g) {
  g.state.location = g.state.destination;
  // The pirate fleet does not sail yet.
}

}  // namespace kl
