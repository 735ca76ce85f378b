#include "platform/terminal/terminfo.h"

#include <cstdint>
#include <string_view>

#if KL_HAVE_TINFO
#include <term.h>
#include <unistd.h>
#endif

namespace kl {

namespace {

#if KL_HAVE_TINFO
// The capability's string without its padding ($<n>), which only slow
// hardware terminals need; empty where the entry has none.
std::string capability(const char* name) {
  std::string key(name);
  const char* value = ::tigetstr(key.data());
  // Null where the entry lacks it, -1 for a name that is no string capability.
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return {};
  std::string text;
  for (std::string_view rest(value); !rest.empty();) {
    if (rest.starts_with("$<")) {
      const std::size_t end = rest.find('>');
      if (end != std::string_view::npos) {
        rest.remove_prefix(end + 1);
        continue;
      }
    }
    text += rest.front();
    rest.remove_prefix(1);
  }
  return text;
}

// Whether the entry's capability holds the very sequence the backend sends.
bool lists(const char* name, std::string_view sent) {
  return capability(name).find(sent) != std::string::npos;
}

TerminalAbilities fromEntry(const char* term) {
  TerminalAbilities abilities;
  int error = 0;
  // With an error pointer, a missing entry is reported here and not printed.
  if (::setupterm(term, STDOUT_FILENO, &error) != 0) return abilities;
  abilities.known = true;
  char bce[] = "bce";
  abilities.backgroundErase = ::tigetflag(bce) > 0;
  char colors[] = "colors";
  abilities.colors = ::tigetnum(colors);
  abilities.cursorAddress = lists("cup", "\x1b[%i%p1%d;%p2%dH");
  abilities.relativeMoves = lists("cuu", "\x1b[%p1%dA") && lists("cud", "\x1b[%p1%dB") &&
                            lists("cuf", "\x1b[%p1%dC") && lists("cub", "\x1b[%p1%dD");
  abilities.eraseRowEnd = lists("el", "\x1b[K");
  abilities.eraseDisplay = lists("clear", "\x1b[2J");
  abilities.eraseBelow = lists("ed", "\x1b[J");
  abilities.eraseCharacters = lists("ech", "\x1b[%p1%dX");
  abilities.cursorVisibility = lists("civis", "\x1b[?25l") && lists("cnorm", "\x1b[?25h");
  abilities.bold = lists("bold", "\x1b[1m");
  abilities.blink = lists("blink", "\x1b[5m");
  abilities.reverse = lists("rev", "\x1b[7m");
  abilities.alternateScreen = lists("smcup", "\x1b[?1049h") && lists("rmcup", "\x1b[?1049l");
  ::del_curterm(cur_term);
  cur_term = nullptr;
  return abilities;
}
#else
TerminalAbilities fromEntry(const char*) {
  return {};
}
#endif

}  // namespace

TerminalAbilities terminalAbilities() {
  return fromEntry(nullptr);
}

TerminalAbilities terminalAbilities(const std::string& term) {
  return fromEntry(term.c_str());
}

}  // namespace kl
