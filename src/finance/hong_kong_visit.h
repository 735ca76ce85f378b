#pragma once
#include "core/game.h"

namespace kl {

// Every month in Hong Kong: retirement check, donation, moneylender, bank.
void hongKongVisit(Game& g);
void moneylender(Game& g);
void bankVisit(Game& g);

}  // namespace kl
