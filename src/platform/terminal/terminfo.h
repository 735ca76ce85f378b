#pragma once
// What the terminfo entry of the terminal named by TERM says of it, for the
// few abilities the renderer adapts to. An unknown terminal has none of them.

namespace kl {

struct TerminalAbilities {
  // Whether terminfo knows the terminal at all.
  bool known = false;
  // bce: erasing fills cells with the current background colour.
  bool backgroundErase = false;
  // The colours the entry names; below 0 where it names none.
  int colors = -1;
};

// Reads the entry once.
TerminalAbilities terminalAbilities();

}  // namespace kl
