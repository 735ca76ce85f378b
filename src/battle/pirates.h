#pragma once
#include "core/game.h"

namespace kl {

// How a battle ended. A survived one has the manifest box back as it was.
enum class BattleEnd { won, escaped, sunk };

// The fight against that many pirate ships in the manifest box, at the
// prices already set for the port the ship counts as at. A sinking has
// shown its news; what follows either end is the voyage's.
BattleEnd pirateBattle(Game& g, float attackers);

}  // namespace kl
