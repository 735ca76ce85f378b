#pragma once
// The player's answers to the questions of play, all asked in the memo box:
// one key, or a typed line; and the save question that the key 8 leads to.
#include <string_view>

#include "core/game.h"

namespace kl {

// One key into `answer`, upper-cased, a click, the memo blanked; the key 8
// leads to the save question instead of returning, and after a failed save
// the question stands again as it was, waiting for its key.
void readAnswer(Game& g);
// The same key reading with the 8 returned like any other key: the save
// question's own answer, where a further 8 asks that question again.
void readAnswerKey(Game& g);
// Reached from readAnswer on the key 8; ends the program, saved or not,
// unless the save fails: then it says why in the memo and returns.
void saveQuestion(Game& g);

// A typed line for a question that ends at the cursor on a memo line: the
// entry stays on that line, inside the box, and a line that does not parse
// is told on the memo line below (above, for the last line).
LineValue readMemoLine(Console& con, LineKind kind);

// A write of the save file that failed, in the memo long enough to be read:
// the game's message and `outcome` ("game not saved"), the folder, and why
// in the system's words. The memo is left holding it.
void tellFileFailure(Game& g, const FileWrite& written, std::string_view outcome);

}  // namespace kl
