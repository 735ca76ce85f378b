#pragma once
// What the command line asks for: play (with or without sound, with a colour
// mode, saving in a chosen folder, recorded or not), watch or verify a
// replay, or only print the help, the version or the hall of fame. Every
// option is one row of the table below, which the parser and --help read.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/printable.h"
#include "platform/terminal/color_mode.h"

namespace kl {

struct CommandLine {
  enum class Action { play, replay, verify, submit, help, version, scores, refuse };
  Action action = Action::play;
  bool mute = false;
  // Play on the shell's screen and leave the last one there.
  bool keepScreen = false;
  // Empty: the terminal's own description decides.
  std::optional<ColorMode> colors;
  // Where the save file goes, if an option says: a named folder, or the
  // user's data folder (for the menu entry, which cannot name it).
  enum class SaveIn { unset, folder, dataFolder };
  SaveIn saveIn = SaveIn::unset;
  std::string saveDir;  // for SaveIn::folder
  // Where the game is recorded: a chosen file, else the replays folder,
  // unless noRecord.
  std::string recordFile;
  bool noRecord = false;
  // The replay to watch (Action::replay) or verify (Action::verify).
  std::string replayFile;
  // Watching: so many times faster, 0 as fast as the screen allows.
  double speed = 1;
  // Watching into an asciicast file rather than on the terminal.
  std::string castFile;
  // The replay to send to the server (Action::submit); empty: the newest
  // kept one.
  std::string submitFile;
  // The hall of fame server, for --submit and --scores; empty: the
  // variable's, else none (--scores shows the hall of fame on this machine).
  std::string server;
  // For refuse: one line saying what is wrong.
  std::string error;
};

// One option: its name, another spelling, the name of its argument (empty:
// it takes none; in brackets: it may be left out) and what the argument
// must be, its help (filled into lines by --help, so a line break in it is a
// blank), and what it does to the command line (an error, or empty). An
// option that ends reads no further word.
struct CommandLineOption {
  std::string_view name;
  std::string_view alias;
  std::string_view argument;
  std::string_view needs;
  std::string_view help;
  std::string (*take)(CommandLine& line, std::string_view argument);
  bool ends = false;
};
std::span<const CommandLineOption> commandLineOptions();

// The arguments after the program's name; muteVariable is the value of
// KESTRALOMBARDINE_MUTE, null when it is not set.
CommandLine parseCommandLine(std::span<const std::string_view> args, const char* muteVariable);

// The folder for the save file: the option, else saveDirVariable (the value
// of KESTRALOMBARDINE_SAVE_DIR, null when unset), else the current folder.
// dataFolder is the user's data folder, empty when it is not known.
struct SaveFolder {
  std::string path;  // empty: none can be named
  bool isDataFolder = false;
  // Chosen by an option or the variable: made ready and checked at start.
  // The current folder is taken as it is.
  bool named = false;
};
SaveFolder saveFolderFor(const CommandLine& line, const char* saveDirVariable,
                         const std::string& dataFolder);

// Why a hall of fame server's address cannot be used, empty when it can: an
// http:// or https:// address of printable ASCII, with no query.
std::string serverAddressProblem(std::string_view url);

std::string helpText();
std::string versionText();

}  // namespace kl
