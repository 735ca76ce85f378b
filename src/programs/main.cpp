// The program on a real terminal. The terminal platform's destructor gives the
// terminal back on every way out, so nothing here needs to.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/control.h"
#include "flow/program.h"
#include "platform/files/file_store.h"
#include "platform/files/hall_of_fame.h"
#include "platform/replay/replay_files.h"
#include "platform/terminal/terminal_platform.h"
#include "programs/command_line.h"
#include "programs/hall_of_fame_client.h"
#include "programs/replay_commands.h"

namespace {

// Help and version need no terminal: they go to standard output.
int print(const std::string& text) {
  errno = 0;
  std::cout << text << std::flush;
  if (std::cout) return 0;
  const int error = errno;
  std::cerr << "kestralombardine: cannot write the output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
  return 1;
}

// The hall of fame on standard output; a file that cannot be used is passed
// over with a line on standard error.
int printScores() {
  const std::string folder = kl::userDataFolder();
  kl::HallOfFame hall;
  if (folder.empty()) {
    std::cerr << "kestralombardine: no hall of fame: " << kl::kNoDataFolder << '\n';
  } else {
    kl::FileStore store(folder);
    // What a killed retirement left there goes, as at the game's start.
    store.removeStaleTemporaries();
    hall = kl::readHallOfFame(store);
    if (!hall.problem.empty()) {
      std::cerr << "kestralombardine: the hall of fame "
                << kl::printable(folder + "/" + std::string(kl::kHallOfFameName))
                << " is ignored: " << kl::printable(hall.problem) << '\n';
      hall.entries.clear();
    }
  }
  const std::vector<kl::Retirement> best = kl::bestRetirements(std::move(hall.entries));
  return print(kl::hallOfFameText(
      best, kl::glyphModeFromLocale() == kl::GlyphMode::utf8,
      kl::verifiedRetirements(
          best, folder.empty() ? std::string() : folder + "/" + kl::kReplaysFolderName)));
}

// The closing line for the shell's screen: where the game was saved, or
// that it was not.
std::string savedLine(const std::string& savedTo) {
  return savedTo.empty() ? std::string("The game was not saved.")
                         : "The game is saved in " + kl::printable(savedTo) + ".";
}

}  // namespace

int main(int argc, char** argv) {
  // A file grown past the size limit (ulimit -f) fails its write like a full
  // disk, which the game and the recorder handle, rather than killing the
  // program with the terminal still taken.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const kl::CommandLine line = kl::parseCommandLine(args, std::getenv("KESTRALOMBARDINE_MUTE"));
    switch (line.action) {
      case kl::CommandLine::Action::help:
        return print(kl::helpText());
      case kl::CommandLine::Action::version:
        return print(kl::versionText());
      case kl::CommandLine::Action::scores:
      case kl::CommandLine::Action::submit: {
        // The server's address: the option's, else the variable's.
        std::string server = line.server;
        const char* variable = std::getenv("KESTRALOMBARDINE_SERVER");
        if (server.empty() && variable != nullptr && variable[0] != '\0') {
          if (const std::string problem = kl::serverAddressProblem(variable); !problem.empty()) {
            std::cerr << "kestralombardine: KESTRALOMBARDINE_SERVER must be " << problem << '\n';
            return 2;
          }
          server = variable;
        }
        const bool utf8 = kl::glyphModeFromLocale() == kl::GlyphMode::utf8;
        if (line.action == kl::CommandLine::Action::scores)
          return server.empty() ? printScores() : kl::sharedScoresCommand(server, utf8);
        if (server.empty()) {
          std::cerr << "kestralombardine: --submit needs a server: --server URL or "
                       "KESTRALOMBARDINE_SERVER=URL\n";
          return 2;
        }
        return kl::submitCommand(line.submitFile, server, kl::userDataFolder(), utf8);
      }
      case kl::CommandLine::Action::refuse:
        std::cerr << "kestralombardine: " << line.error << " (see --help)\n";
        return 2;
      case kl::CommandLine::Action::verify:
        return kl::verifyCommand(line);
      case kl::CommandLine::Action::replay:
        if (!line.castFile.empty()) return kl::castCommand(line);
        break;
      case kl::CommandLine::Action::play:
        break;
    }
    kl::TerminalOptions options;
    if (line.mute) options.soundDevice.clear();
    options.colors = kl::colorModeAskedFor(line.colors, std::getenv("NO_COLOR"));
    options.hallOfFameFolder = kl::userDataFolder();
    options.keepScreen = line.keepScreen;
    if (line.action == kl::CommandLine::Action::replay) return kl::watchCommand(line, options);
    // The save folder is made ready before the terminal is taken, so that a
    // folder that cannot hold saves is refused like a wrong option. One that
    // is only read (a read-only medium) is taken as the current folder is:
    // its game resumes, and a save there fails back to the question.
    const kl::SaveFolder saves =
        kl::saveFolderFor(line, std::getenv("KESTRALOMBARDINE_SAVE_DIR"), options.hallOfFameFolder);
    if (saves.path.empty()) {
      std::cerr << "kestralombardine: no folder for saves: " << kl::kNoDataFolder << '\n';
      return 2;
    }
    if (const std::string problem =
            saves.named ? kl::prepareFolder(saves.path,
                                            saves.isDataFolder ? kl::kDataFolderMode : 0777, false)
                        : "";
        !problem.empty()) {
      std::cerr << "kestralombardine: cannot keep saves in '" << kl::printable(saves.path)
                << "': " << kl::printable(problem) << '\n';
      return 2;
    }
    options.saveFolder = saves.path;
    // Temporaries of writes killed in earlier runs, in both folders the game
    // writes; a game still running there keeps its own.
    kl::FileStore(saves.path).removeStaleTemporaries();
    if (!options.hallOfFameFolder.empty())
      kl::FileStore(options.hallOfFameFolder).removeStaleTemporaries();
    std::unique_ptr<kl::TerminalPlatform> platform;
    try {
      platform = std::make_unique<kl::TerminalPlatform>(options);
    } catch (const kl::TerminalError& e) {
      std::cerr << "kestralombardine: " << e.what() << '\n';
      return 1;
    }
    kl::GameRecording recording(line, options.hallOfFameFolder);
    kl::ProgramEnding ending;
    {
      kl::Console console(recording.platform(*platform));
      ending = kl::playProgram(console);
    }
    // Given back to the shell first, so that the lines stand below the game.
    std::vector<std::string> warnings = recording.finish();
    for (std::string& warning : platform->takeWarnings()) warnings.push_back(std::move(warning));
    const std::vector<kl::Retirement> late = platform->takeLateRetirements();
    platform->sayAtEnd(kl::printable(ending.lastWords), {savedLine(platform->savedTo())});
    platform.reset();
    for (std::string& warning : kl::enterLateRetirements(options.hallOfFameFolder, late, [] {
           std::cerr << "kestralombardine: waiting for another game to let go of the hall of "
                        "fame (Ctrl+C gives up)\n";
         })) {
      warnings.push_back(std::move(warning));
    }
    for (const std::string& warning : warnings)
      std::cerr << "kestralombardine: " << warning << '\n';
    return ending.status;
  } catch (const std::exception& e) {
    std::cerr << "kestralombardine: " << e.what() << '\n';
  } catch (const kl::TerminalGone&) {
    // Nothing can be shown any more.
  } catch (...) {
    std::cerr << "kestralombardine: unexpected failure\n";
  }
  return 1;
}
