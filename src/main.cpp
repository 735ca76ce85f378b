// The program on a real terminal. The terminal platform's destructor gives the
// terminal back on every way out, so nothing here needs to.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/control.h"
#include "flow/program.h"
#include "platform/terminal/command_line.h"
#include "platform/terminal/terminal_platform.h"

namespace {

// Help and version need no terminal: they go to standard output.
int print(const std::string& text) {
  std::cout << text << std::flush;
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const kl::CommandLine line = kl::parseCommandLine(args, std::getenv("KESTRALOMBARDINE_MUTE"));
    switch (line.action) {
      case kl::CommandLine::Action::help:
        return print(kl::helpText());
      case kl::CommandLine::Action::version:
        return print(kl::versionText());
      case kl::CommandLine::Action::refuse:
        std::cerr << "kestralombardine: " << line.error << " (see --help)\n";
        return 2;
      case kl::CommandLine::Action::play:
        break;
    }
    kl::TerminalOptions options;
    if (line.mute) options.soundDevice.clear();
    options.colors = kl::colorModeAskedFor(line.colors, std::getenv("NO_COLOR"));
    std::unique_ptr<kl::TerminalPlatform> platform;
    try {
      platform = std::make_unique<kl::TerminalPlatform>(options);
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
