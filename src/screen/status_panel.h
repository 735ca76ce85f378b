#pragma once
#include "core/game.h"

namespace kl {

// Rewrites every value on the main screen; leaves cyan on black.
void refreshStatus(Game& g);
// Blanks the three memo lines in the current colour.
void clearMemo(Game& g);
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

}  // namespace kl
