#pragma once
// The sixteen text colours by name. As a foreground, 16 to 31 are the same
// colours blinking; a background shows only the first eight.
namespace kl {

enum class Color : int {
  black,
  blue,
  green,
  cyan,
  red,
  magenta,
  brown,
  white,
  grey,
  brightBlue,
  brightGreen,
  brightCyan,
  brightRed,
  brightMagenta,
  yellow,
  brightWhite,
};

// The same colour as a blinking foreground.
constexpr Color blinking(Color c) {
  return static_cast<Color>(static_cast<int>(c) + 16);
}

}  // namespace kl
