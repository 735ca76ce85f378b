#include "platform/terminal/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/terminal/terminal_platform.h"

namespace kl {
namespace {

using Action = CommandLine::Action;

CommandLine parse(std::vector<std::string_view> args, const char* mute = nullptr) {
  return parseCommandLine(args, mute);
}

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
    const std::string words = c.args.empty() ? "(none)" : std::string(c.args.front());
    EXPECT_EQ(line.action, c.action) << words;
    EXPECT_EQ(line.error, c.error) << words;
    if (c.action == Action::play) {
      EXPECT_EQ(line.mute, c.mute) << words;
      EXPECT_EQ(line.colors, c.colors) << words;
    }
  }
}

TEST(CommandLine, MuteVariableSilencesUnlessEmptyOrZero) {
  EXPECT_TRUE(parse({}, "1").mute);
  EXPECT_TRUE(parse({}, "yes").mute);
  EXPECT_FALSE(parse({}, "0").mute);
  EXPECT_FALSE(parse({}, "").mute);
  EXPECT_TRUE(parse({"--mute"}, "0").mute);
}

TEST(CommandLine, HelpNamesTheOptionsAndExitStatuses) {
  const std::string help = helpText();
  for (const char* text : {"--mute", "--colors 8", "--version", "KESTRALOMBARDINE_MUTE", "NO_COLOR",
                           "NAM$.DAT", "  0 ", "  1 ", "  2 ", "  130 "}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  EXPECT_TRUE(versionText().starts_with("kestralombardine 1."));
}

// The colours terminfo allows: none only where the entry has no colours.
TEST(TerminalColors, TerminfoWithoutColoursMeansNone) {
  const char* saved = std::getenv("TERM");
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
    EXPECT_EQ(colorModeFromTerminfo(), c.mode) << c.term;
  }
  if (saved != nullptr) {
    ::setenv("TERM", old.c_str(), 1);
  } else {
    ::unsetenv("TERM");
  }
}

}  // namespace
}  // namespace kl
