#pragma once
#include "core/game.h"

namespace kl {

// Rewrites every value on the main screen; leaves cyan on black.
void refreshStatus(Game& g);
// Blanks the three memo lines in the current colour.
void clearMemo(Game& g);

}  // namespace kl
