/*
 * Turns numbers into text through number_text and hands it to the console, for the screen or as
 * one line of the open file.
 */
#include "core/number_output.h"

#include "core/number_text.h"

namespace kl {

void printNumber(Console& con, float value, bool endLine) {
  con.printText(numberToText(value) + " ", endLine);
}

void printField(Console& con, std::string_view picture, float value) {
  con.printFieldText(pictureText(picture, value), true);
}

void printField(Console& con, std::string_view picture, std::string_view text) {
  con.printFieldText(pictureText(picture, text), true);
}

void writeFileNumbers(Console& con, std::span<const float> values) {
  std::string line;
  for (float v : values) {
    if (!line.empty()) line += ',';
    std::string text = numberToText(v);
    // numberToText puts a blank where a minus would stand; dropping it turns 1 and -5 into "1,-5".
    line += text.front() == ' ' ? text.substr(1) : text;
  }
  con.writeFileLine(line);
}

}  // namespace kl
