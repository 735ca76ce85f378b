#pragma once
// The player's answers to the questions of play, all asked in the memo box.
#include "core/game.h"

namespace kl {

// A typed line for a question that ends at the cursor on a memo line: the
// entry stays on that line, inside the box, and a line that does not parse
// is told on the memo line below (above, for the last line).
LineValue readMemoLine(Console& con, LineKind kind);

}  // namespace kl
