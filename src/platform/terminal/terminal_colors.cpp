// The terminal's colours from its terminfo description.
#include "platform/terminal/terminal_platform.h"

namespace kl {

ColorMode colorModeFor(const TerminalAbilities& abilities) {
  // Unknown to terminfo: nothing says the terminal lacks the usual colours.
  if (!abilities.known) return ColorMode::bright;
  // Eight is what many entries say of terminals that show sixteen.
  return abilities.colors < 8 ? ColorMode::none : ColorMode::bright;
}

ColorMode colorModeFromTerminfo() {
  return colorModeFor(terminalAbilities());
}

std::optional<ColorMode> colorModeAskedFor(std::optional<ColorMode> option, const char* noColor) {
  if (option) return option;
  if (noColor != nullptr && *noColor != '\0') return ColorMode::none;
  return std::nullopt;
}

}  // namespace kl
