#pragma once
#include "core/game.h"

namespace kl {

void choosePrices(Game& g);
// Rows 1 to 7 of the price table; 8 changes nothing.
void setPriceRow(Game& g, int row);
void rollNews(Game& g);
// The news of a port changes one price, the swing all four. Where the clock
// keeps prices from month to month they drift without end: a price that a
// change would take past the largest number stays at the largest, and one it
// would take to 0 stays at the smallest above 0, so that no price the game
// makes ever ends it in "Overflow" or "Division by zero".
void portNews(Game& g, int port);
void swingPrices(Game& g);

}  // namespace kl
