#include "platform/terminal/terminfo.h"

#if KL_HAVE_TINFO
#include <term.h>
#include <unistd.h>
#endif

namespace kl {

TerminalAbilities terminalAbilities() {
  TerminalAbilities abilities;
#if KL_HAVE_TINFO
  int error = 0;
  // With an error pointer, a missing entry is reported here and not printed.
  if (::setupterm(nullptr, STDOUT_FILENO, &error) != 0) return abilities;
  abilities.known = true;
  char bce[] = "bce";
  abilities.backgroundErase = ::tigetflag(bce) > 0;
  char colors[] = "colors";
  abilities.colors = ::tigetnum(colors);
  ::del_curterm(cur_term);
  cur_term = nullptr;
#endif
  return abilities;
}

}  // namespace kl
