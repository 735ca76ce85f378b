#pragma once
#include "core/game.h"

namespace kl {

// Thrown by a step that goes back to the menu question (a refused departure,
// the warehouse offer); the menu question's loop catches it, so the stack
// stays flat however often the player comes back.
struct BackToMenu {};

// Once per month in port; never returns (leaving starts the next month).
[[noreturn]] void portMenu(Game& g);
// The menu question "Want to Buy, Sell, or Leave?" and what follows it, the
// point the warehouse offer and a refused departure come back to.
[[noreturn]] void menuQuestion(Game& g);
void askBuyAmount(Game& g, Goods good);
void askSellAmount(Game& g, Goods good);

}  // namespace kl
