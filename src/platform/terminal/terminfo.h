#pragma once
// What the terminfo entry of the terminal named by TERM says of it, for the
// abilities the renderer and the session adapt to.
#include <string>

namespace kl {

struct TerminalAbilities {
  // Whether terminfo knows the terminal at all.
  bool known = false;
  // bce: erasing fills cells with the current background colour.
  bool backgroundErase = false;
  // The colours the entry names; below 0 where it names none.
  int colors = -1;

  // Each sequence the backend sends, true where the entry lists it in the
  // form sent. A terminal terminfo does not know is taken to have them all,
  // as the terminals in use today do.
  bool cursorAddress = true;     // cup: CSI row;col H
  bool relativeMoves = true;     // cuu, cud, cuf, cub: CSI n A, B, C, D
  bool eraseRowEnd = true;       // el: CSI K
  bool eraseDisplay = true;      // clear as CSI 2 J
  bool eraseBelow = true;        // ed: CSI J, from the cursor to the end
  bool eraseCharacters = true;   // ech: CSI n X
  bool cursorVisibility = true;  // civis and cnorm: CSI ?25 l and h
  bool bold = true;              // bold: SGR 1
  bool blink = true;             // blink: SGR 5
  bool reverse = true;           // rev: SGR 7
  bool alternateScreen = true;   // smcup and rmcup: CSI ?1049 h and l
};

// Reads the entry of TERM once.
TerminalAbilities terminalAbilities();
// The entry of the named terminal.
TerminalAbilities terminalAbilities(const std::string& term);

}  // namespace kl
