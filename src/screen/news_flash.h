#pragma once
#include "core/game.h"

namespace kl {

// Runs `newsText` as a ticker in the memo box and empties it; nothing when empty.
void showNews(Game& g);

}  // namespace kl
