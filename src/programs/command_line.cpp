/*
 * Reads the program's arguments into one CommandLine and writes the help from the same table, so
 * that the two cannot drift apart. parseCommandLine finds the row of kOptions for a word, fetches
 * its value and hands both to the row's take function, which sets fields or returns an error text.
 * The first error ends the parse with Action::refuse; when the words are through, conflict looks
 * at the combination. saveFolderFor works on the finished CommandLine and puts an option before
 * the environment variable.
 */
#include "programs/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifndef KL_VERSION
// Must be a string literal, since versionText joins it to its neighbours at compile time.
#define KL_VERSION "unknown"
#endif

namespace kl {

namespace {

using Action = CommandLine::Action;

// The take functions share one signature so that a table row can point to them; a flag leaves the
// value unnamed because it gets none. An empty return means accepted.
std::string takeMute(CommandLine& line, std::string_view) {
  line.mute = true;
  return {};
}

std::string takeKeepScreen(CommandLine& line, std::string_view) {
  line.keepScreen = true;
  return {};
}

// The value is compared as text, so 016 or an empty value is refused. Without the option, colors
// stays unset, which is different from ColorMode::none.
std::string takeColors(CommandLine& line, std::string_view value) {
  if (value == "16") {
    line.colors = ColorMode::bright;
  } else if (value == "8") {
    line.colors = ColorMode::eight;
  } else if (value == "0") {
    line.colors = ColorMode::none;
  } else {
    return "--colors takes 16, 8 or 0, not '" + printable(value) + "'";
  }
  return {};
}

std::string takeSaveDir(CommandLine& line, std::string_view value) {
  // An empty value comes from --save-dir= or from an empty quoted word.
  if (value.empty()) return "--save-dir needs a folder";
  // Both fields are written here and in takeDataSaveDir, so the later of the two options wins
  // whole.
  line.saveIn = CommandLine::SaveIn::folder;
  line.saveDir = value;
  return {};
}

std::string takeDataSaveDir(CommandLine& line, std::string_view) {
  line.saveIn = CommandLine::SaveIn::dataFolder;
  // Drops the folder of an earlier --save-dir, which no longer applies.
  line.saveDir.clear();
  return {};
}

std::string takeRecord(CommandLine& line, std::string_view value) {
  if (value.empty()) return "--record needs a file";
  line.recordFile = value;
  return {};
}

std::string takeNoRecord(CommandLine& line, std::string_view) {
  line.noRecord = true;
  return {};
}

std::string takeReplay(CommandLine& line, std::string_view value) {
  if (value.empty()) return "--replay needs a file";
  // The change of action is what parseCommandLine watches to catch two options that each choose
  // what to do.
  line.action = Action::replay;
  line.replayFile = value;
  return {};
}

std::string takeSpeed(CommandLine& line, std::string_view value) {
  // A plain decimal number: digits, at most one point.
  const bool number = !value.empty() && value.size() <= 12 &&
                      value.find_first_not_of("0123456789.") == std::string_view::npos &&
                      value.find('.') == value.rfind('.') && value != ".";
  // With this check strtod can read the value to its end: 1.5, .5 and 0 pass, while -1, 1e3, 1.2.3
  // and a lone point do not.
  if (!number)
    return "--speed takes a number, 0 for as fast as can be, not '" + printable(value) + "'";
  // The copy supplies the terminating null that strtod needs and a string_view does not promise.
  line.speed = std::strtod(std::string(value).c_str(), nullptr);
  return {};
}

std::string takeCast(CommandLine& line, std::string_view value) {
  if (value.empty()) return "--cast needs a file";
  line.castFile = value;
  return {};
}

std::string takeVerify(CommandLine& line, std::string_view value) {
  if (value.empty()) return "--verify needs a file";
  line.action = Action::verify;
  // Shares the field with --replay; the action tells which is meant, and the parser refuses the
  // two together.
  line.replayFile = value;
  return {};
}

std::string takeSubmit(CommandLine& line, std::string_view value) {
  line.action = Action::submit;
  // Empty is allowed here, unlike for the other files: it means that the word was left out.
  line.submitFile = value;
  return {};
}

std::string takeServer(CommandLine& line, std::string_view value) {
  // The problem text starts with what is wanted, so it completes the sentence begun here.
  if (std::string problem = serverAddressProblem(value); !problem.empty())
    return "--server takes " + problem;
  line.server = value;
  return {};
}

std::string takeScores(CommandLine& line, std::string_view) {
  line.action = Action::scores;
  return {};
}

std::string takeHelp(CommandLine& line, std::string_view) {
  line.action = Action::help;
  return {};
}

std::string takeVersion(CommandLine& line, std::string_view) {
  line.action = Action::version;
  return {};
}

// The order of the rows is the order of the help. A row must not have both an alias and an
// argument, as the parser finds the value by the length of the name. The array has static storage,
// so spans and pointers to its rows stay valid.
constexpr CommandLineOption kOptions[] = {
    {"--mute", "", "", "", "play without sound (also KESTRALOMBARDINE_MUTE=1)", takeMute},
    {"--colors", "", "16|8|0", "a number: 16, 8 or 0",
     "16: bright colours as SGR 90-97 (the default unless the terminal's\n"
     "description says it has no colour); 8: bright colours as bold, for a\n"
     "terminal of eight colours; 0: no colour codes at all (also NO_COLOR\n"
     "set and not empty)",
     takeColors},
    {"--keep-screen", "", "", "",
     "play on the shell's screen and leave the last one there, rather\n"
     "than on the terminal's alternate screen",
     takeKeepScreen},
    {"--save-dir", "", "DIR", "a folder",
     "keep the saved game in DIR, made if missing (also\nKESTRALOMBARDINE_SAVE_DIR=DIR)",
     takeSaveDir},
    {"--xdg-save-dir", "", "", "",
     "keep it in $XDG_DATA_HOME/kestralombardine (by default\n"
     "~/.local/share/kestralombardine), as the menu entry does",
     takeDataSaveDir},
    {"--record", "", "FILE", "a file", "record the game in FILE rather than in the replays folder",
     takeRecord},
    {"--no-record", "", "", "", "record nothing", takeNoRecord},
    {"--replay", "", "FILE", "a file",
     "watch a recorded game at its pace: space pauses, + and - change\n"
     "the speed, q ends",
     takeReplay},
    {"--speed", "", "N", "a number",
     "with --replay: N times faster; 0 as fast as the screen allows", takeSpeed},
    {"--cast", "", "OUT", "a file",
     "with --replay: write the game as an asciicast v2 file OUT (for\n"
     "asciinema play and its web player) rather than show it",
     takeCast},
    {"--verify", "", "FILE", "a file",
     "play a recorded game through without a screen and print how it\n"
     "ended: its date, cash, bank, debt and net worth",
     takeVerify},
    {"--submit", "", "[FILE]", "a file",
     "send a replay (FILE, else the newest kept one) to the\n"
     "hall of fame server, and print its answer: the game's\n"
     "rank and address, or why it was refused",
     takeSubmit},
    {"--server", "", "URL", "a server's address",
     "the hall of fame server of --submit and --scores, an\n"
     "http:// or https:// address (also\n"
     "KESTRALOMBARDINE_SERVER=URL)",
     takeServer},
    {"--scores", "", "", "",
     "print the hall of fame, the ten best retirements, and exit; a\n"
     "retirement whose replay verifies to its fortune is marked; with\n"
     "--server, the server's two boards: the richest, the fastest",
     takeScores},
    {"--help", "-h", "", "", "show this help and exit", takeHelp, true},
    {"--version", "", "", "", "show the version and exit", takeVersion, true},
};

// Starts from a fresh CommandLine, so nothing that earlier options set goes along with an error.
CommandLine refuse(std::string error) {
  CommandLine line;
  line.action = Action::refuse;
  line.error = std::move(error);
  return line;
}

// What the options ask for together.
std::string conflict(const CommandLine& line) {
  // Runs after all words are read, so --speed 2 before --replay is as good as after it.
  const bool watching = line.action == Action::replay;
  // The default of 1 stands for an option not given.
  if (line.speed != 1 && !watching) return "--speed goes with --replay";
  if (!line.castFile.empty() && !watching) return "--cast goes with --replay";
  if (!line.castFile.empty() && line.speed != 1)
    return "--cast keeps the recorded pace: no --speed";
  // Any action but play records nothing. When both options are there, --no-record is the one
  // named.
  if (line.action != Action::play && (!line.recordFile.empty() || line.noRecord))
    return std::string(line.noRecord ? "--no-record" : "--record") + " goes with play only";
  // With a record file set, only play gets this far.
  if (!line.recordFile.empty() && line.noRecord) return "--record and --no-record contradict";
  if (!line.server.empty() && line.action != Action::submit && line.action != Action::scores)
    return "--server goes with --submit or --scores";
  return {};
}

}  // namespace

std::span<const CommandLineOption> commandLineOptions() {
  return kOptions;
}

CommandLine parseCommandLine(std::span<const std::string_view> args, const char* muteVariable) {
  CommandLine line;
  // Any value but empty or 0 silences the game.
  const std::string_view mute = muteVariable != nullptr ? muteVariable : "";
  // The variable gives only the starting value: --mute can add silence, and no option takes it
  // away.
  line.mute = !mute.empty() && mute != "0";
  // The option that chose what to do (--replay, --verify, --submit,
  // --scores), whichever came.
  const CommandLineOption* chooser = nullptr;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Without an equals sign find gives npos, and the name is the whole word.
    const std::string_view name = arg.substr(0, arg.find('='));
    const CommandLineOption* option = nullptr;
    // The part before the equals sign counts only for options that take an argument, so --mute=1
    // is unknown.
    for (const CommandLineOption& o : kOptions)
      if (arg == o.name || (!o.alias.empty() && arg == o.alias) ||
          (!o.argument.empty() && name == o.name))
        option = &o;
    if (option == nullptr) {
      return refuse((arg.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                    printable(arg) + "'");
    }
    std::string_view value;
    const bool optional = option->argument.starts_with('[');
    if (!option->argument.empty()) {
      // The word differs from the name only in the form with an equals sign: for --speed=2 the
      // name has 7 characters and the value starts at index 8.
      if (arg != option->name) {
        value = arg.substr(name.size() + 1);
        // An optional value may be left out, but not announced and then empty: --submit= is
        // refused. For a required value the take function judges an empty one.
        if (optional && value.empty())
          return refuse(std::string(option->name) + "= needs " + std::string(option->needs));
      } else if (optional) {
        // The next word, unless it is an option.
        if (i + 1 < args.size() && !args[i + 1].starts_with("-")) value = args[++i];
      } else if (i + 1 < args.size()) {
        // A required value is the next word whatever it looks like, so --record -x names the file
        // -x. Advancing i keeps the word from being read again as an option.
        value = args[++i];
      } else {
        return refuse(std::string(option->name) + " needs " + std::string(option->needs));
      }
    }
    const Action before = line.action;
    if (std::string error = option->take(line, value); !error.empty()) return refuse(error);
    // Leaves before conflict is asked, so --speed 2 --help still shows the help; a wrong word
    // before --help has already been refused.
    if (option->ends) return line;
    // Only a change counts: --replay a --replay b keeps the action and takes b, while --replay a
    // --verify b is refused with both names.
    if (line.action != before) {
      if (chooser != nullptr)
        return refuse(std::string(chooser->name) + " and " + std::string(option->name) +
                      " cannot go together");
      chooser = option;
    }
  }
  if (std::string error = conflict(line); !error.empty()) return refuse(error);
  return line;
}

SaveFolder saveFolderFor(const CommandLine& line, const char* saveDirVariable,
                         const std::string& dataFolder) {
  // Each result gives the path, whether it is the data folder, and whether it was named by a
  // choice.
  switch (line.saveIn) {
    case CommandLine::SaveIn::folder:
      return {line.saveDir, false, true};
    case CommandLine::SaveIn::dataFolder:
      // The path may be empty here, and named is still true, so the caller can tell a data folder
      // that is not known from no choice at all.
      return {dataFolder, true, true};
    case CommandLine::SaveIn::unset:
      break;
  }
  // An empty variable is no choice.
  if (saveDirVariable != nullptr && saveDirVariable[0] != '\0')
    return {saveDirVariable, false, true};
  return {".", false, false};
}

std::string serverAddressProblem(std::string_view url) {
  const auto lower = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  };
  std::string what = "an http:// or https:// address, not '" + printable(url) + "'";
  std::size_t scheme = 0;
  // substr stops at the end of a short address, so even an empty one can be compared.
  if (lower(url.substr(0, 7)) == "http://") {
    scheme = 7;
  } else if (lower(url.substr(0, 8)) == "https://") {
    scheme = 8;
  } else {
    return what;
  }
  // No blank, control or other byte a terminal or a header could take for
  // something else; a query would end up before the API's path.
  const bool plain = url.size() <= 2000 && std::all_of(url.begin(), url.end(), [](char c) {
                       // Bytes from 0x80 up fail whether char is signed or not: they are either
                       // negative or above the limit.
                       return c > ' ' && c < 0x7f && c != '?' && c != '#';
                     });
  const std::string_view host = url.substr(scheme, url.find('/', scheme) - scheme);
  if (!plain || host.empty()) return what;
  return {};
}

std::string helpText() {
  std::string text =
      "Usage: kestralombardine [OPTION]...\n"
      "A trading game of the Far East in 1850, for a terminal of 80x25 or more.\n"
      "\n";
  // The help starts after 22 characters, which leaves 58 for its text.
  constexpr std::size_t kHelpColumn = 22, kWidth = 80;
  for (const CommandLineOption& o : kOptions) {
    std::string names = o.alias.empty() ? "      " : std::string(o.alias) + ", ";
    names += o.name;
    if (!o.argument.empty()) names += " " + std::string(o.argument);
    text += "  " + names;
    // The help filled into lines that end by column 80, the first beside the
    // names or below them if they are long.
    std::vector<std::string> lines(1);
    std::string_view help = o.help;
    while (!help.empty()) {
      // Skipping blanks and line breaks alike undoes the breaks in the table; only blanks left
      // means the text is done.
      const std::size_t start = help.find_first_not_of(" \n");
      if (start == std::string_view::npos) break;
      help.remove_prefix(start);
      const std::string_view word = help.substr(0, help.find_first_of(" \n"));
      help.remove_prefix(word.size());
      std::string& last = lines.back();
      // The 1 is the blank before the word. After 50 characters a word of 7 still fits, as 22 + 50
      // + 1 + 7 is 80; one of 8 opens a new line. The first word of a line is never moved on,
      // however long.
      if (!last.empty() && kHelpColumn + last.size() + 1 + word.size() > kWidth) {
        lines.emplace_back(word);
      } else {
        if (!last.empty()) last += ' ';
        last += word;
      }
    }
    const std::size_t at = names.size() + 2;
    // At least one blank must part names and help: names that end at 21 characters still fit,
    // those that end at 22 send the help to the next line.
    if (at + 1 > kHelpColumn) {
      text += "\n" + std::string(kHelpColumn, ' ');
    } else {
      text += std::string(kHelpColumn - at, ' ');
    }
    // The first line needs no indent, as the padding above has brought it to the column.
    for (std::size_t i = 0; i < lines.size(); ++i)
      text += (i > 0 ? std::string(kHelpColumn, ' ') : std::string()) + lines[i] + "\n";
  }
  // The statuses are a promise to scripts: submissionOutcome returns the same 1, 3 and 5 for a
  // refused replay, so change them together.
  text +=
      "\n"
      "Key 8 at any one-key question ends the game and offers to save it to\n"
      "NAM$.DAT, in the current folder unless an option or the variable names\n"
      "another; the next start offers to resume it. Each retirement goes into\n"
      "the hall of fame, in $XDG_DATA_HOME/kestralombardine/hall-of-fame. Each\n"
      "game is recorded in $XDG_DATA_HOME/kestralombardine/replays/, the newest\n"
      "50 kept.\n"
      "\n"
      "Exit status:\n"
      "  0    the game ended (quit, or saved); a replay played through, or\n"
      "       held by the server\n"
      "  1    failure (no usable terminal, a file or arithmetic error), a\n"
      "       file that is no replay (damaged, truncated, too large, newer),\n"
      "       or a server that cannot be reached or takes nothing now\n"
      "  2    a wrong option, or a save folder that cannot be used\n"
      "  3    a replay that the game does not follow (an edited file), here\n"
      "       or on the server\n"
      "  5    a replay of another version of the game, here or on the server\n"
      "  130  Break (Ctrl+C)\n";
  return text;
}

std::string versionText() {
  return "kestralombardine " KL_VERSION
         "\n"
         "Copyright (c) 2026 the kestralombardine developers. MIT licence.\n";
}

}  // namespace kl
