#pragma once
// Numbers on the screen and in the save file.
#include <span>
#include <string_view>

#include "core/console.h"

namespace kl {

// The plain text of the number and one blank, as one plain item.
void printNumber(Console& con, float value, bool endLine = false);
// A picture filled with a number or a text, written where the cursor is; ends the line.
void printField(Console& con, std::string_view picture, float value);
void printField(Console& con, std::string_view picture, std::string_view text);
// One file line: the numbers without blanks, separated by commas.
void writeFileNumbers(Console& con, std::span<const float> values);

}  // namespace kl
