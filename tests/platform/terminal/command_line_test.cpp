/*
 * Checks how a list of command-line words, together with the values of a few environment
 * variables, turns into an action, options and an error text. Most tests are tables: each row goes
 * through the parse helper, and the resulting fields are compared with the expected ones under a
 * label that names the failing row. The save-folder test passes the parsed line on to
 * saveFolderFor, and another feeds in the words of the real desktop entry. The help and version
 * texts are searched for fixed fragments. The last test differs in changing TERM in the process
 * itself, so it must put the old value back.
 */
#include "platform/terminal/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/terminal/terminal_platform.h"

namespace kl {
namespace {

using Action = CommandLine::Action;

// The mute argument stands for the variable's value, with null meaning that it is not set, so no
// test here depends on the real environment.
CommandLine parse(std::vector<std::string_view> args, const char* mute = nullptr) {
  return parseCommandLine(args, mute);
}

// A help option decides the action before later words are judged: "--mute -h --bogus" gives help,
// although "--bogus" alone is refused.
TEST(CommandLine, OptionsAndTheirMistakes) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    bool mute;
    std::optional<ColorMode> colors;
    std::string error;
  };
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
    // The front of an empty vector must not be read, and the first row has no words, hence the
    // substitute label.
    const std::string words = c.args.empty() ? "(none)" : std::string(c.args.front());
    EXPECT_EQ(line.action, c.action) << words;
    EXPECT_EQ(line.error, c.error) << words;
    // Options are compared only when the game would be played; for help, version and refusals the
    // mute and colors columns are not checked.
    if (c.action == Action::play) {
      EXPECT_EQ(line.mute, c.mute) << words;
      EXPECT_EQ(line.colors, c.colors) << words;
    }
  }
}

// A missing folder is refused in all three spellings: no next word, nothing after the equals sign,
// and an empty next word. As with help, "--scores" wins over an unknown option that follows it.
TEST(CommandLine, SaveFolderOptionsAndScores) {
  using SaveIn = CommandLine::SaveIn;
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    SaveIn saveIn;
    std::string saveDir;
    std::string error;
  };
  const Case cases[] = {
      {{}, Action::play, SaveIn::unset, "", ""},
      {{"--save-dir", "/tmp/my saves"}, Action::play, SaveIn::folder, "/tmp/my saves", ""},
      {{"--save-dir=saves", "--mute"}, Action::play, SaveIn::folder, "saves", ""},
      {{"--xdg-save-dir"}, Action::play, SaveIn::dataFolder, "", ""},
      // The last of the two wins.
      {{"--xdg-save-dir", "--save-dir", "a"}, Action::play, SaveIn::folder, "a", ""},
      {{"--save-dir", "a", "--xdg-save-dir"}, Action::play, SaveIn::dataFolder, "", ""},
      {{"--scores"}, Action::scores, SaveIn::unset, "", ""},
      {{"--mute", "--scores", "--bogus"}, Action::scores, SaveIn::unset, "", ""},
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
  const std::string data = "/home/tai/.local/share/kestralombardine";
  struct Case {
    std::vector<std::string_view> args;
    // Null is an unset variable; the first two rows require an empty one to give the current
    // folder as well.
    const char* variable;
    SaveFolder folder;
  };
  const Case cases[] = {
      {{}, nullptr, {".", false, false}},
      {{}, "", {".", false, false}},
      {{}, "/srv/saves", {"/srv/saves", false, true}},
      {{"--save-dir", "here"}, "/srv/saves", {"here", false, true}},
      {{"--xdg-save-dir"}, "/srv/saves", {data, true, true}},
  };
  for (const Case& c : cases) {
    // The data folder is passed in rather than looked up, so the expected path does not depend on
    // who runs the test.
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
  std::ifstream entry(KL_SOURCE_DIR "/data/kestralombardine.desktop");
  ASSERT_TRUE(entry) << "no menu entry";
  std::string exec;
  for (std::string text; std::getline(entry, text);) {
    // Five is the length of "Exec=". Should several lines start with it, the last one is kept.
    if (text.starts_with("Exec=")) exec = text.substr(5);
  }
  // The split is on whitespace alone, so a quoted argument containing a space would come out as
  // two words.
  std::istringstream words(exec);
  std::vector<std::string> owned{std::istream_iterator<std::string>(words), {}};
  ASSERT_FALSE(owned.empty());
  EXPECT_EQ(owned.front(), "kestralombardine");
  // These views point into the strings of owned, which must stay alive and unchanged while they
  // are used. Skipping the program name needs at least one word, which the assertion above
  // ensures.
  const std::vector<std::string_view> args(owned.begin() + 1, owned.end());
  const CommandLine line = parse(args);
  EXPECT_EQ(line.action, Action::play);
  EXPECT_EQ(line.saveIn, CommandLine::SaveIn::dataFolder);
}

// Any value other than empty or "0" mutes, even "yes". The option can only add silence: "--mute"
// still mutes when the variable says "0".
TEST(CommandLine, MuteVariableSilencesUnlessEmptyOrZero) {
  EXPECT_TRUE(parse({}, "1").mute);
  EXPECT_TRUE(parse({}, "yes").mute);
  EXPECT_FALSE(parse({}, "0").mute);
  EXPECT_FALSE(parse({}, "").mute);
  EXPECT_TRUE(parse({"--mute"}, "0").mute);
}

TEST(CommandLine, KeepScreenOnlyWhenAskedFor) {
  EXPECT_FALSE(parse({"--mute"}).keepScreen);
  const CommandLine line = parse({"--keep-screen", "--colors", "8"});
  EXPECT_EQ(line.action, Action::play);
  EXPECT_TRUE(line.keepScreen);
  EXPECT_EQ(line.colors, ColorMode::eight);
}

TEST(CommandLine, HelpNamesTheOptionsAndExitStatuses) {
  // The exit statuses are searched for with spaces around them, since a bare "0" or "1" would also
  // be found inside "130".
  const std::string help = helpText();
  for (const char* text :
       {"--mute", "--colors 8", "--version", "KESTRALOMBARDINE_MUTE", "NO_COLOR", "NAM$.DAT",
        "--save-dir DIR", "KESTRALOMBARDINE_SAVE_DIR", "--keep-screen", "--xdg-save-dir",
        "~/.local/share/kestralombardine", "--scores", "  0 ", "  1 ", "  2 ", "  130 "}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  EXPECT_TRUE(versionText().starts_with("kestralombardine 1."));
}

// The colours terminfo allows: none only where the entry has no colours.
TEST(TerminalColors, TerminfoWithoutColoursMeansNone) {
  const char* saved = std::getenv("TERM");
  // The value is copied because setenv may invalidate the pointer getenv returned; from here on
  // that pointer is only compared with null.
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
    // A terminal name without an entry must give bright rather than none: failing to find the
    // entry is not the same as an entry without colours.
    EXPECT_EQ(colorModeFromTerminfo(), c.mode) << c.term;
  }
  // Later tests in this process would otherwise see the last row's TERM. An unset variable is
  // removed again, not left as an empty string.
  if (saved != nullptr) {
    ::setenv("TERM", old.c_str(), 1);
  } else {
    ::unsetenv("TERM");
  }
}

}  // namespace
}  // namespace kl
