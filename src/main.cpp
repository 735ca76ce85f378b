// The program on a real terminal. The terminal platform's destructor gives the
// terminal back on every way out, so nothing here needs to.
#include <exception>
#include <iostream>
#include <memory>

#include "core/console.h"
#include "core/control.h"
#include "flow/program.h"
#include "platform/terminal/terminal_platform.h"

int main() {
  try {
    std::unique_ptr<kl::TerminalPlatform> platform;
    try {
      platform = std::make_unique<kl::TerminalPlatform>();
    } catch (const kl::TerminalError& e) {
      std::cerr << "kestralombardine: " << e.what() << '\n';
      return 1;
    }
    kl::Console console(*platform);
    return kl::runProgram(console);
  } catch (const std::exception& e) {
    std::cerr << "kestralombardine: " << e.what() << '\n';
  } catch (const kl::TerminalGone&) {
    // Nothing can be shown any more.
  } catch (...) {
    std::cerr << "kestralombardine: unexpected failure\n";
  }
  return 1;
}
