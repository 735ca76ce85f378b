#pragma once
// The command line's replays: recording the game played, and watching,
// casting and verifying a recorded one. Like main(), these drive the program
// from outside the game.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"
#include "platform/replay/recording_platform.h"
#include "platform/replay/replay_sink.h"
#include "platform/terminal/terminal_platform.h"
#include "programs/command_line.h"

namespace kl {

// --verify FILE: the result line on standard output, or what is wrong on
// standard error; the exit status.
int verifyCommand(const CommandLine& line);
// --replay FILE [--speed N]: watched on the terminal.
int watchCommand(const CommandLine& line, const TerminalOptions& options);
// --replay FILE --cast OUT.
int castCommand(const CommandLine& line);

// For each retirement, whether its replay plays to the same fortune under
// the rules a shared board ranks by: from a new game, or from a save that a
// kept replay (of those in replaysFolder and the retirements') proves, with
// a clock that agrees with its pace.
std::vector<bool> verifiedRetirements(const std::vector<Retirement>& retirements,
                                      const std::string& replaysFolder = {});

// The recording of a game played: into --record's file, else a new file in
// the replays folder (the oldest past the newest 50 removed), unless
// --no-record. Nothing here ever stops the game.
class GameRecording {
 public:
  GameRecording(const CommandLine& line, const std::string& dataFolder);
  // The recorder holds on to this object till the first frame.
  GameRecording(const GameRecording&) = delete;
  GameRecording& operator=(const GameRecording&) = delete;
  // The platform the game is to run on: the recorder around the terminal, or
  // the terminal itself when nothing is recorded.
  Platform& platform(Platform& terminal);
  // Writes the rest; what went wrong, for standard error.
  std::vector<std::string> finish();

 private:
  // Once: the oldest replays past the newest kept go, but for the hall of fame's.
  void pruneOldReplays();

  std::string path_;
  std::string folder_;  // the replays folder, until it is pruned
  std::string dataFolder_;
  std::unique_ptr<FileSink> sink_;
  std::optional<RecordingPlatform> recorder_;
  std::vector<std::string> warnings_;
};

}  // namespace kl
