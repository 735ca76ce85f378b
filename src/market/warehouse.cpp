#include "market/warehouse.h"

#include "voyage/voyage.h"

namespace kl {

// Transfers between the hold and the warehouse come later; leaving goes on.
void transferCargo(Game& g) {
  leavePort(g);
}

}  // namespace kl
