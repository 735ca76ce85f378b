#pragma once
// What the command line asks for: play (with or without sound, with a colour
// mode), or only print the help or the version.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/terminal/renderer.h"

namespace kl {

struct CommandLine {
  enum class Action { play, help, version, refuse };
  Action action = Action::play;
  bool mute = false;
  // Empty: the terminal's own description decides.
  std::optional<ColorMode> colors;
  // For refuse: one line saying what is wrong.
  std::string error;
};

// The arguments after the program's name; muteVariable is the value of
// KESTRALOMBARDINE_MUTE, null when it is not set.
CommandLine parseCommandLine(std::span<const std::string_view> args, const char* muteVariable);

std::string helpText();
std::string versionText();

// A command-line word as it may be shown on a terminal: printable ASCII as it
// is, every other byte as \xNN.
std::string printable(std::string_view word);

}  // namespace kl
