// The terminal's colours from its terminfo description. Kept apart because
// the terminfo header defines many short macros.
#include "platform/terminal/terminal_platform.h"

#if KL_HAVE_TINFO
#include <term.h>
#include <unistd.h>
#endif

namespace kl {

ColorMode colorModeFromTerminfo() {
#if KL_HAVE_TINFO
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != 0) {
    // Unknown to terminfo: nothing says the terminal lacks the usual colours.
    return ColorMode::bright;
  }
  const int colors = tigetnum("colors");
  del_curterm(cur_term);
  // Eight is what many entries say of terminals that show sixteen.
  return colors < 8 ? ColorMode::none : ColorMode::bright;
#else
  return ColorMode::bright;
#endif
}

}  // namespace kl
