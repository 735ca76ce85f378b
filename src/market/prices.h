#pragma once
#include "core/game.h"

namespace kl {

void choosePrices(Game& g);
// Rows 1 to 7 of the price table; 8 changes nothing.
void setPriceRow(Game& g, int row);
void rollNews(Game& g);
void portNews(Game& g, int port);
void swingPrices(Game& g);

}  // namespace kl
