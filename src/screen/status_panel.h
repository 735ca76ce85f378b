#pragma once
#include "core/game.h"

namespace kl {

// Rewrites every value on the main screen; leaves cyan on black.
void refreshStatus(Game& g);
// Blanks the three memo lines in the current colour.
void clearMemo(Game& g);
// One key into `answer`, upper-cased, a click, the memo blanked; the key 8
// leads to the save question instead of returning.
void readAnswer(Game& g);
// The same key reading with the 8 returned like any other key: the save
// question's own answer, where a further 8 asks that question again.
void readAnswerKey(Game& g);
// Reached from readAnswer on the key 8; ends the program, saved or not.
[[noreturn]] void saveQuestion(Game& g);

}  // namespace kl
