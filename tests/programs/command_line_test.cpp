/*
 * Checks how the command line becomes a CommandLine value: the action to take, the settings beside
 * it, and the exact message when it is refused. Most tests are tables of cases, each run through
 * parse() and compared field by field, with a few fields looked at only for the actions they
 * matter to. Parsed results also go on to saveFolderFor(), which weighs the option against a
 * variable and a default. The rest holds outside texts to the same options: the menu entry's Exec
 * line, the help, the README and the manual page. The last test sets TERM for the whole process
 * and puts it back, since the colour lookup it calls takes no argument.
 */
#include "programs/command_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/terminal/terminal_platform.h"

namespace kl {
namespace {

using Action = CommandLine::Action;

// The second argument stands for the text of the mute variable; left out it is null, as getenv
// gives for a variable that is not set. Tests can so try its values without touching the
// environment.
CommandLine parse(std::vector<std::string_view> args, const char* mute = nullptr) {
  return parseCommandLine(args, mute);
}

TEST(CommandLine, OptionsAndTheirMistakes) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    bool mute;
    // Empty when no --colors was given, which is not the same as ColorMode::none: "--colors=0"
    // asks for no colour, while silence leaves the choice to others.
    std::optional<ColorMode> colors;
    // The whole message, compared to the letter; empty wherever the action is not refuse.
    std::string error;
  };
  // Help wins over what follows it: "--mute -h --bogus" is help, not a refusal of --bogus. In the
  // last two rows the argument holds raw control bytes, while the expected message holds a
  // backslash, an x and two digits for each, so the one byte 1b comes back as four printable
  // characters. The two bytes c2 9b are one control character in UTF-8 and are spelled out byte by
  // byte.
  const Case cases[] = {
      {{}, Action::play, false, std::nullopt, ""},
      {{"--mute"}, Action::play, true, std::nullopt, ""},
      {{"--colors", "8"}, Action::play, false, ColorMode::eight, ""},
      {{"--colors=0", "--mute"}, Action::play, true, ColorMode::none, ""},
      {{"--colors", "16"}, Action::play, false, ColorMode::bright, ""},
      {{"--help"}, Action::help, false, std::nullopt, ""},
      {{"--mute", "-h", "--bogus"}, Action::help, true, std::nullopt, ""},
      {{"--version"}, Action::version, false, std::nullopt, ""},
      {{"--bogus"}, Action::refuse, false, std::nullopt, "unknown option '--bogus'"},
      {{"-m"}, Action::refuse, false, std::nullopt, "unknown option '-m'"},
      {{"save.dat"}, Action::refuse, false, std::nullopt, "unexpected argument 'save.dat'"},
      {{"--colors"}, Action::refuse, false, std::nullopt, "--colors needs a number: 16, 8 or 0"},
      {{"--colors", "256"},
       Action::refuse,
       false,
       std::nullopt,
       "--colors takes 16, 8 or 0, not '256'"},
      // A word typed on the command line never reaches the terminal as a control.
      {{"\x1b[2J\x07"}, Action::refuse, false, std::nullopt, "unexpected argument '\\x1b[2J\\x07'"},
      {{"--\xc2\x9b"}, Action::refuse, false, std::nullopt, "unknown option '--\\xc2\\x9b'"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.args);
    // Only a label for failure messages. The check for an empty list comes first because front()
    // on an empty vector is undefined.
    const std::string words = c.args.empty() ? "(none)" : std::string(c.args.front());
    EXPECT_EQ(line.action, c.action) << words;
    EXPECT_EQ(line.error, c.error) << words;
    // The mute and colour columns count for play alone; in the other rows they are filled in but
    // not compared.
    if (c.action == Action::play) {
      EXPECT_EQ(line.mute, c.mute) << words;
      EXPECT_EQ(line.colors, c.colors) << words;
    }
  }
}

TEST(CommandLine, SaveFolderOptionsAndScores) {
  using SaveIn = CommandLine::SaveIn;
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    // unset means that neither option was given, so saveFolderFor() goes on to the variable and
    // then to the current folder.
    SaveIn saveIn;
    // Filled only when saveIn is folder. With "--save-dir a --xdg-save-dir" it must be empty
    // again, so the later option also drops the folder the earlier one had set.
    std::string saveDir;
    std::string error;
  };
  // A missing folder, an empty one after "=" and an empty word of its own all get the same
  // message. An option that takes no value is refused with its whole word when one is attached, as
  // in "--xdg-save-dir=x". Unlike help, --scores does not excuse a mistake after it.
  const Case cases[] = {
      {{}, Action::play, SaveIn::unset, "", ""},
      {{"--save-dir", "/tmp/my saves"}, Action::play, SaveIn::folder, "/tmp/my saves", ""},
      {{"--save-dir=saves", "--mute"}, Action::play, SaveIn::folder, "saves", ""},
      {{"--xdg-save-dir"}, Action::play, SaveIn::dataFolder, "", ""},
      // The last of the two wins.
      {{"--xdg-save-dir", "--save-dir", "a"}, Action::play, SaveIn::folder, "a", ""},
      {{"--save-dir", "a", "--xdg-save-dir"}, Action::play, SaveIn::dataFolder, "", ""},
      {{"--scores"}, Action::scores, SaveIn::unset, "", ""},
      {{"--mute", "--scores"}, Action::scores, SaveIn::unset, "", ""},
      {{"--scores", "--bogus"}, Action::refuse, SaveIn::unset, "", "unknown option '--bogus'"},
      {{"--save-dir"}, Action::refuse, SaveIn::unset, "", "--save-dir needs a folder"},
      {{"--save-dir="}, Action::refuse, SaveIn::unset, "", "--save-dir needs a folder"},
      {{"--save-dir", ""}, Action::refuse, SaveIn::unset, "", "--save-dir needs a folder"},
      {{"--xdg-save-dir=x"},
       Action::refuse,
       SaveIn::unset,
       "",
       "unknown option '--xdg-save-dir=x'"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.args);
    const std::string words = c.args.empty() ? "(none)" : std::string(c.args.front());
    EXPECT_EQ(line.action, c.action) << words;
    EXPECT_EQ(line.error, c.error) << words;
    if (c.action == Action::play) {
      EXPECT_EQ(line.saveIn, c.saveIn) << words;
      EXPECT_EQ(line.saveDir, c.saveDir) << words;
    }
  }
}

TEST(CommandLine, TheSaveOptionWinsOverTheVariableWhichWinsOverTheCurrentFolder) {
  // The data folder is handed in as text, so the expected paths do not depend on the home folder
  // of whoever runs the test.
  const std::string data = "/home/tai/.local/share/kestralombardine";
  struct Case {
    std::vector<std::string_view> args;
    const char* variable;
    SaveFolder folder;
  };
  // An empty variable counts as one that is not set: both give "." with named false. named is true
  // once an option or the variable has picked the folder, even the data folder; isDataFolder is
  // true only for --xdg-save-dir.
  const Case cases[] = {
      {{}, nullptr, {".", false, false}},
      {{}, "", {".", false, false}},
      {{}, "/srv/saves", {"/srv/saves", false, true}},
      {{"--save-dir", "here"}, "/srv/saves", {"here", false, true}},
      {{"--xdg-save-dir"}, "/srv/saves", {data, true, true}},
  };
  for (const Case& c : cases) {
    const SaveFolder folder = saveFolderFor(parse(c.args), c.variable, data);
    EXPECT_EQ(folder.path, c.folder.path) << c.folder.path;
    EXPECT_EQ(folder.isDataFolder, c.folder.isDataFolder) << c.folder.path;
    EXPECT_EQ(folder.named, c.folder.named) << c.folder.path;
  }
  // No data folder known: nothing to name.
  EXPECT_EQ(saveFolderFor(parse({"--xdg-save-dir"}), nullptr, "").path, "");
}

// A menu launch starts in any folder, and its Exec line cannot expand a
// variable: its options must name the data folder.
TEST(CommandLine, TheMenuEntrySavesInTheDataFolder) {
  // The source folder comes from the build as a string literal joined to the path, so the test
  // finds the entry from any working directory.
  std::ifstream entry(KL_SOURCE_DIR "/data/kestralombardine.desktop");
  ASSERT_TRUE(entry) << "no menu entry";
  std::string exec;
  for (std::string text; std::getline(entry, text);) {
    // The prefix must start the line, so a TryExec= line does not count; 5 is the length of
    // "Exec=". If several lines match, the last one is used.
    if (text.starts_with("Exec=")) exec = text.substr(5);
  }
  std::istringstream words(exec);
  // These strings must outlive args and line below: the parser is given views into them, not
  // copies.
  std::vector<std::string> owned{std::istream_iterator<std::string>(words), {}};
  ASSERT_FALSE(owned.empty());
  EXPECT_EQ(owned.front(), "kestralombardine");
  // The parser takes the options without the program's name, so the first word is checked above
  // and skipped here.
  const std::vector<std::string_view> args(owned.begin() + 1, owned.end());
  const CommandLine line = parse(args);
  EXPECT_EQ(line.action, Action::play);
  EXPECT_EQ(line.saveIn, CommandLine::SaveIn::dataFolder);
}

TEST(CommandLine, MuteVariableSilencesUnlessEmptyOrZero) {
  EXPECT_TRUE(parse({}, "1").mute);
  EXPECT_TRUE(parse({}, "yes").mute);
  EXPECT_FALSE(parse({}, "0").mute);
  EXPECT_FALSE(parse({}, "").mute);
  // The variable can only add silence: "0" does not undo a --mute that was typed.
  EXPECT_TRUE(parse({"--mute"}, "0").mute);
}

TEST(CommandLine, KeepScreenOnlyWhenAskedFor) {
  EXPECT_FALSE(parse({"--mute"}).keepScreen);
  const CommandLine line = parse({"--keep-screen", "--colors", "8"});
  EXPECT_EQ(line.action, Action::play);
  EXPECT_TRUE(line.keepScreen);
  EXPECT_EQ(line.colors, ColorMode::eight);
}

// The table compares only action and message; the file names and the speed that the options carry
// are checked one by one after the loop.
TEST(CommandLine, ReplayOptionsAndTheirMistakes) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    std::string error;
  };
  // "--speed=2.5 --replay a.replay" is accepted although --speed comes before the option it needs,
  // so such pairings can be judged only when all the words have been read. The word after --speed
  // is taken as its value even when it starts with a minus: "-1" is refused as a bad number, not
  // as an unknown option.
  const Case cases[] = {
      {{"--record", "game.replay"}, Action::play, ""},
      {{"--no-record", "--mute"}, Action::play, ""},
      {{"--replay", "a.replay"}, Action::replay, ""},
      {{"--replay=a.replay", "--speed", "0"}, Action::replay, ""},
      {{"--speed=2.5", "--replay", "a.replay"}, Action::replay, ""},
      {{"--replay", "a.replay", "--cast", "a.cast"}, Action::replay, ""},
      {{"--verify", "a.replay"}, Action::verify, ""},
      {{"--record"}, Action::refuse, "--record needs a file"},
      {{"--replay="}, Action::refuse, "--replay needs a file"},
      {{"--verify"}, Action::refuse, "--verify needs a file"},
      {{"--replay", "a", "--speed"}, Action::refuse, "--speed needs a number"},
      {{"--replay", "a", "--speed", "-1"},
       Action::refuse,
       "--speed takes a number, 0 for as fast as can be, not '-1'"},
      {{"--replay", "a", "--speed", "1.2.3"},
       Action::refuse,
       "--speed takes a number, 0 for as fast as can be, not '1.2.3'"},
      {{"--speed", "2"}, Action::refuse, "--speed goes with --replay"},
      {{"--cast", "a.cast"}, Action::refuse, "--cast goes with --replay"},
      {{"--replay", "a", "--cast", "b", "--speed", "4"},
       Action::refuse,
       "--cast keeps the recorded pace: no --speed"},
      {{"--replay", "a", "--verify", "b"},
       Action::refuse,
       "--replay and --verify cannot go together"},
      {{"--verify", "a", "--record", "b"}, Action::refuse, "--record goes with play only"},
      {{"--replay", "a", "--no-record"}, Action::refuse, "--no-record goes with play only"},
      {{"--record", "a", "--no-record"}, Action::refuse, "--record and --no-record contradict"},
      {{"--no-record=x"}, Action::refuse, "unknown option '--no-record=x'"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.args);
    // No check for an empty list is needed here, as each row has at least one argument; a row
    // without one would need it.
    const std::string words = std::string(c.args.front());
    EXPECT_EQ(line.action, c.action) << words;
    EXPECT_EQ(line.error, c.error) << words;
  }
  const CommandLine watch = parse({"--replay", "a.replay", "--speed", "0.5"});
  // --replay and --verify put their file in the same field, and the action tells them apart.
  EXPECT_EQ(watch.replayFile, "a.replay");
  // 0.5 is exact in binary, so an exact comparison holds.
  EXPECT_EQ(watch.speed, 0.5);
  EXPECT_EQ(parse({"--replay", "a", "--cast", "b.cast"}).castFile, "b.cast");
  EXPECT_EQ(parse({"--verify", "v"}).replayFile, "v");
  EXPECT_EQ(parse({"--record", "r"}).recordFile, "r");
  EXPECT_TRUE(parse({"--no-record"}).noRecord);
}

TEST(CommandLine, SubmitAndServerOptionsAndTheirMistakes) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    // Empty both when --submit names no file and when another action is asked for; only the action
    // tells these apart.
    std::string submitFile;
    std::string server;
    std::string error;
  };
  // --submit takes the next word as its file only if that is not an option: in "--submit --server"
  // the complaint is about the missing address. Yet "--submit=" is refused, as the sign promises a
  // file. The scheme may be in capitals, and the address is kept as typed. A bare scheme, a query
  // or a control byte is refused, and a line break in the message shows as \x0d\x0a, which keeps
  // it on one line.
  const Case cases[] = {
      {{"--submit"}, Action::submit, "", "", ""},
      {{"--submit", "a.replay"}, Action::submit, "a.replay", "", ""},
      {{"--submit=a.replay", "--server", "https://hall.example/"},
       Action::submit,
       "a.replay",
       "https://hall.example/",
       ""},
      // The file may be left out: an option after it is no file.
      {{"--submit", "--server=http://127.0.0.1:8080"},
       Action::submit,
       "",
       "http://127.0.0.1:8080",
       ""},
      {{"--scores", "--server", "HTTP://Hall.example/hof"},
       Action::scores,
       "",
       "HTTP://Hall.example/hof",
       ""},
      {{"--server", "http://h", "--scores"}, Action::scores, "", "http://h", ""},
      {{"--submit="}, Action::refuse, "", "", "--submit= needs a file"},
      {{"--submit", "a", "b"}, Action::refuse, "", "", "unexpected argument 'b'"},
      {{"--server", "http://h"}, Action::refuse, "", "", "--server goes with --submit or --scores"},
      {{"--replay", "a", "--server", "http://h"},
       Action::refuse,
       "",
       "",
       "--server goes with --submit or --scores"},
      {{"--submit", "--server"}, Action::refuse, "", "", "--server needs a server's address"},
      {{"--scores", "--server", "hall.example"},
       Action::refuse,
       "",
       "",
       "--server takes an http:// or https:// address, not 'hall.example'"},
      {{"--scores", "--server", "ftp://hall.example"},
       Action::refuse,
       "",
       "",
       "--server takes an http:// or https:// address, not 'ftp://hall.example'"},
      {{"--scores", "--server", "http://"},
       Action::refuse,
       "",
       "",
       "--server takes an http:// or https:// address, not 'http://'"},
      {{"--scores", "--server", "http://h/?board=x"},
       Action::refuse,
       "",
       "",
       "--server takes an http:// or https:// address, not 'http://h/?board=x'"},
      {{"--scores", "--server", "http://h\x1b[2J"},
       Action::refuse,
       "",
       "",
       "--server takes an http:// or https:// address, not 'http://h\\x1b[2J'"},
      {{"--scores", "--server", "http://h\r\nX-Evil: 1"},
       Action::refuse,
       "",
       "",
       "--server takes an http:// or https:// address, not 'http://h\\x0d\\x0aX-Evil: 1'"},
      {{"--submit", "--verify", "a"},
       Action::refuse,
       "",
       "",
       "--submit and --verify cannot go together"},
      {{"--scores", "--submit"},
       Action::refuse,
       "",
       "",
       "--scores and --submit cannot go together"},
      {{"--submit", "--record", "r"}, Action::refuse, "", "", "--record goes with play only"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.args);
    std::string words;
    // All the words are joined, since many rows begin with the same option and the first alone
    // would not tell which failed.
    for (const std::string_view w : c.args) words += std::string(w) + " ";
    EXPECT_EQ(line.action, c.action) << words;
    EXPECT_EQ(line.error, c.error) << words;
    // Submit and scores both use these fields, so they are compared for every action but refuse.
    if (c.action != Action::refuse) {
      EXPECT_EQ(line.submitFile, c.submitFile) << words;
      EXPECT_EQ(line.server, c.server) << words;
    }
  }
}

// Whether text names the option whole: "--version" is not named by
// "--version-long", nor "\\-\\-version" by "\\-\\-version\\-long" in roff.
bool namesWhole(std::string_view text, std::string_view name) {
  // Tells whether the name runs on at this position, given as the index just past a match. For
  // "--version" in "--version-long" that is index 9, a minus, so the match is only a part. In roff
  // the minus is preceded by a backslash, hence the look at two characters. The end of the text
  // ends the name.
  const auto goesOn = [&](std::size_t at) {
    if (at >= text.size()) return false;
    const char c = text[at];
    // isalnum is undefined for negative values, which a plain char can have for bytes above 127;
    // the cast keeps UTF-8 text in the README in range.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || text.substr(at, 2) == "\\-";
  };
  // A partial match does not end the search; it resumes one character on. In "--version-long and
  // `--version`" the match at 0 is rejected and the one at 20, between the backquotes, is
  // accepted.
  for (std::size_t at = text.find(name); at != std::string_view::npos;
       at = text.find(name, at + 1)) {
    const bool startsHere =
        at == 0 || (!std::isalnum(static_cast<unsigned char>(text[at - 1])) && text[at - 1] != '-');
    if (startsHere && !goesOn(at + name.size())) return true;
  }
  return false;
}

TEST(CommandLine, NamesWholeMatchesWholeOptionsOnly) {
  EXPECT_FALSE(namesWhole("see --version-long", "--version"));
  EXPECT_FALSE(namesWhole("\\-\\-version\\-long", "\\-\\-version"));
  EXPECT_FALSE(namesWhole("x--version", "--version"));
  EXPECT_TRUE(namesWhole("--version-long and `--version`", "--version"));
  EXPECT_TRUE(namesWhole(".B \\-\\-version\n", "\\-\\-version"));
}

// Every option of the table is in --help, the README and the manual page,
// with its argument; --help's lines end by column 80.
TEST(CommandLine, HelpReadmeAndManualNameEveryOption) {
  // A file that cannot be opened reads as an empty string, which the two assertions on readme and
  // manual turn into a clear failure.
  const auto fileText = [](const char* path) {
    std::ifstream in(std::string(KL_SOURCE_DIR) + "/" + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string help = helpText();
  const std::string readme = fileText("README.md");
  const std::string manual = fileText("docs/kestralombardine.6.in");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  // roff writes each minus as \-.
  const auto roff = [](std::string_view text) {
    std::string out;
    for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  for (const CommandLineOption& option : commandLineOptions()) {
    std::string spelled(option.name);
    if (!option.argument.empty()) spelled += " " + std::string(option.argument);
    // The form a help line must have: an option named --help with the alias -h is looked for as
    // "-h, --help", with its argument, if any, after one space.
    const std::string listed =
        option.alias.empty() ? spelled : std::string(option.alias) + ", " + spelled;
    // The two spaces in front tie the match to an indented listing, so a mention in running text,
    // after a single space, is not enough.
    EXPECT_NE(help.find("  " + listed), std::string::npos) << listed;
    EXPECT_TRUE(namesWhole(readme, option.name)) << option.name;
    EXPECT_TRUE(namesWhole(manual, roff(option.name))) << option.name;
  }
  std::istringstream lines(help);
  // size() counts bytes, which equals columns as long as the help is plain ASCII.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  for (const char* text :
       {"KESTRALOMBARDINE_MUTE", "NO_COLOR", "NAM$.DAT", "KESTRALOMBARDINE_SAVE_DIR",
        "~/.local/share/kestralombardine", "replays/", "  0 ", "  1 ", "  2 ", "  3 ", "  130 "}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  EXPECT_TRUE(versionText().starts_with("kestralombardine 1."));
}

// The colours terminfo allows: none only where the entry has no colours.
TEST(TerminalColors, TerminfoWithoutColoursMeansNone) {
  const char* saved = std::getenv("TERM");
  // A copy is needed because the setenv calls below may overwrite or free the text that getenv
  // pointed to. From here on saved is used only to tell whether TERM was set at all.
  const std::string old = saved != nullptr ? saved : "";
  const struct {
    const char* term;
    ColorMode mode;
  } cases[] = {
      {"vt100", ColorMode::none},
      {"xterm-mono", ColorMode::none},
      {"xterm", ColorMode::bright},  // says 8, shows 16
      {"screen", ColorMode::bright},
      {"linux", ColorMode::bright},
      {"xterm-256color", ColorMode::bright},
      {"no-such-terminal-kl", ColorMode::bright},
  };
  for (const auto& c : cases) {
    ::setenv("TERM", c.term, 1);
    // An expectation, not an assertion: a failed case must not leave the test before TERM is
    // restored.
    EXPECT_EQ(colorModeFromTerminfo(), c.mode) << c.term;
  }
  // TERM belongs to the whole process, so later tests would see the last case's terminal without
  // this. A variable that was not set is removed again, not left empty.
  if (saved != nullptr) {
    ::setenv("TERM", old.c_str(), 1);
  } else {
    ::unsetenv("TERM");
  }
}

}  // namespace
}  // namespace kl
