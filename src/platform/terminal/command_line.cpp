/*
 * Turns the program's arguments and two environment values into plain data, and supplies the help
 * and version texts. parseCommandLine reads the words left to right into one CommandLine and stops
 * at the first that settles the action: help, version, scores or a refusal. saveFolderFor then
 * takes that result and ranks the option over the variable over the current folder. Nothing here
 * prints or reads the environment: callers pass the variables in and get values back.
 */
#include "platform/terminal/command_line.h"

#include <cstdio>

#ifndef KL_VERSION
// Must be a string literal, since versionText joins it to its neighbours at compile time.
#define KL_VERSION "unknown"
#endif

namespace kl {

namespace {

// Matches the whole text, so "08" or "16 " gives no mode.
std::optional<ColorMode> colorModeNamed(std::string_view value) {
  if (value == "16") return ColorMode::bright;
  if (value == "8") return ColorMode::eight;
  if (value == "0") return ColorMode::none;
  return std::nullopt;
}

// Builds a fresh line, so options read before the bad word are dropped with it.
CommandLine refuse(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::refuse;
  line.error = std::move(error);
  return line;
}

}  // namespace

std::string printable(std::string_view word) {
  std::string out;
  for (const char c : word) {
    // Where char is signed, byte 0xe9 would be negative and print as ffffffe9; unsigned, it gives
    // \xe9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      // Backslash, x, two digits and the terminating null: exactly five.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

// The first deciding word wins: "--help --bogus" gives help, "--bogus --help" a refusal. Of
// repeated options the last one holds.
CommandLine parseCommandLine(std::span<const std::string_view> args, const char* muteVariable) {
  CommandLine line;
  // Any value but empty or 0 silences the game.
  const std::string_view mute = muteVariable != nullptr ? muteVariable : "";
  // The option can only add silence: no argument undoes the variable.
  line.mute = !mute.empty() && mute != "0";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::help;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    }
    if (arg == "--mute") {
      line.mute = true;
    } else if (arg == "--keep-screen") {
      line.keepScreen = true;
    } else if (arg == "--colors" || arg.starts_with("--colors=")) {
      std::string_view value;
      if (arg != "--colors") {
        // Cuts at the first equals sign, so "--colors=" yields an empty value, refused below.
        value = arg.substr(arg.find('=') + 1);
      } else if (i + 1 < args.size()) {
        // Takes the next word whatever it looks like: "--colors --mute" is refused for the value
        // '--mute'.
        value = args[++i];
      } else {
        return refuse("--colors needs a number: 16, 8 or 0");
      }
      line.colors = colorModeNamed(value);
      if (!line.colors) {
        return refuse("--colors takes 16, 8 or 0, not '" + printable(value) + "'");
      }
    } else if (arg == "--save-dir" || arg.starts_with("--save-dir=")) {
      std::string_view value;
      if (arg != "--save-dir") {
        value = arg.substr(arg.find('=') + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      // Catches both "--save-dir=" and a final "--save-dir" with no word after it.
      if (value.empty()) return refuse("--save-dir needs a folder");
      line.saveIn = CommandLine::SaveIn::folder;
      line.saveDir = value;
    } else if (arg == "--xdg-save-dir") {
      line.saveIn = CommandLine::SaveIn::dataFolder;
      // Forgets the folder of an earlier --save-dir, as the later choice replaces it.
      line.saveDir.clear();
    } else if (arg == "--scores") {
      line.action = CommandLine::Action::scores;
      return line;
    } else if (arg.starts_with("-")) {
      // Must follow the known options, which share the leading dash.
      return refuse("unknown option '" + printable(arg) + "'");
    } else {
      return refuse("unexpected argument '" + printable(arg) + "'");
    }
  }
  return line;
}

// In the result, the second member is true only for the data folder, and the third whenever an
// option or the variable made the choice.
SaveFolder saveFolderFor(const CommandLine& line, const char* saveDirVariable,
                         const std::string& dataFolder) {
  switch (line.saveIn) {
    case CommandLine::SaveIn::folder:
      return {line.saveDir, false, true};
    case CommandLine::SaveIn::dataFolder:
      return {dataFolder, true, true};
    case CommandLine::SaveIn::unset:
      break;
  }
  // An empty variable is no choice.
  if (saveDirVariable != nullptr && saveDirVariable[0] != '\0')
    return {saveDirVariable, false, true};
  return {".", false, false};
}

// Written by hand: an option changed in parseCommandLine has to be changed here too.
std::string helpText() {
  return "Usage: kestralombardine [--mute] [--colors 16|8|0] [--keep-screen]\n"
         "                        [--save-dir DIR | --xdg-save-dir]\n"
         "       kestralombardine --scores | --help | --version\n"
         "A trading game of the Far East in 1850, for a terminal of 80x25 or more.\n"
         "\n"
         "  --mute         play without sound (also KESTRALOMBARDINE_MUTE=1)\n"
         "  --colors 16    bright colours as SGR 90-97 (the default unless the\n"
         "                 terminal's description says it has no colour)\n"
         "  --colors 8     bright colours as bold, for a terminal of eight colours\n"
         "  --colors 0     no colour codes at all (also NO_COLOR set and not empty)\n"
         "  --keep-screen  play on the shell's screen and leave the last one there,\n"
         "                 rather than on the terminal's alternate screen\n"
         "  --save-dir DIR keep the saved game in DIR, made if missing (also\n"
         "                 KESTRALOMBARDINE_SAVE_DIR=DIR)\n"
         "  --xdg-save-dir keep it in $XDG_DATA_HOME/kestralombardine (by default\n"
         "                 ~/.local/share/kestralombardine), as the menu entry does\n"
         "  --scores       print the hall of fame, the ten best retirements, and exit\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n"
         "\n"
         "Key 8 at any one-key question ends the game and offers to save it to\n"
         "NAM$.DAT, in the current folder unless an option or the variable names\n"
         "another; the next start offers to resume it. Each retirement goes into\n"
         "the hall of fame, in $XDG_DATA_HOME/kestralombardine/hall-of-fame.\n"
         "\n"
         "Exit status:\n"
         "  0    the game ended (quit, or saved)\n"
         "  1    failure (no usable terminal, a file or arithmetic error)\n"
         "  2    a wrong option, or a save folder that cannot be used\n"
         "  130  Break (Ctrl+C)\n";
}

std::string versionText() {
  return "kestralombardine " KL_VERSION
         "\n"
         "Copyright (c) 2026 the kestralombardine developers. MIT licence.\n";
}

}  // namespace kl
