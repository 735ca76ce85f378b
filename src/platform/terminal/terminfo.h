#pragma once
// What the terminfo entry of the terminal named by TERM says of it, for the
// few abilities the renderer adapts to. An unknown terminal has none of them.

namespace kl {

struct TerminalAbilities {
  // bce: erasing fills cells with the current background colour.
  bool backgroundErase = false;
};

TerminalAbilities terminalAbilities();

}  // namespace kl
