#pragma once
#include "core/game.h"

namespace kl {

// Once per month in port; never returns (leaving starts the next month).
[[noreturn]] void portMenu(Game& g);
// The menu question "Want to Buy, Sell, or Leave?" and what follows it, asked
// again in a loop whenever a deal, the warehouse offer or a refused departure
// returns.
[[noreturn]] void menuQuestion(Game& g);
void askBuyAmount(Game& g, Goods good);
void askSellAmount(Game& g, Goods good);

}  // namespace kl
