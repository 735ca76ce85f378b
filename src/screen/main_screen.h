#pragma once
#include "core/game.h"

namespace kl {

// The fixed main screen with its values; with the instruction captions the
// first time when the player asked for them.
void drawMainScreen(Game& g);
// Blanks the caption rows 13 and 15 to 18 in the current colour.
void eraseCaptions(Game& g);

}  // namespace kl
