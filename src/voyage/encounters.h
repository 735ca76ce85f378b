/*
 * Month events that return nothing: their effects stay in the game passed in.
 */
#pragma once
#include "core/game.h"

namespace kl {

void templeDonation(Game& g);
void debtThreat(Game& g);
void gunOffer(Game& g);
void lieutenantVisit(Game& g);
void shipTradeOffer(Game& g);
void robberyOrPolice(Game& g);

}  // namespace kl
