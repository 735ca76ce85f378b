#include "programs/replay_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <utility>

#include "core/console.h"
#include "flow/program.h"
#include "platform/files/file_store.h"
#include "platform/files/hall_of_fame.h"
#include "platform/replay/replay_files.h"
#include "platform/replay/replaying_platform.h"
#include "platform/replay/watching_platform.h"
#include "platform/terminal/cast_platform.h"
#include "programs/verify.h"

namespace kl {
namespace {

constexpr const char* kRecordingEnds = "The recording ends here.";

void complain(const std::string& path, const std::string& what) {
  std::cerr << "kestralombardine: " << printable(path) << ": " << printable(what) << '\n';
}

// The replay in the file, or nothing after a line on standard error.
std::optional<Replay> loadReplay(const std::string& path) {
  ReplayFile file = readReplayFile(path);
  if (!file.error.empty()) {
    complain(path, file.error);
    return std::nullopt;
  }
  Replay replay = parseReplay(file.bytes);
  if (!replay.error.empty()) {
    complain(path, replay.error);
    return std::nullopt;
  }
  return replay;
}

std::string absolute(const std::string& path) {
  if (path.starts_with("/")) return path;
  std::string here(4096, '\0');
  if (::getcwd(here.data(), here.size()) == nullptr) return path;
  here.resize(std::char_traits<char>::length(here.c_str()));
  return here + "/" + path;
}

// Plays the replay on the output; the exit status, and a divergence's line.
struct Played {
  int status = 0;
  std::string divergence;
  // What the screen ended with, for the shell's screen after.
  std::string lastWords;
};
Played play(Replay replay, Platform& output, bool waitAtTheEnd) {
  ReplayingPlatform replaying(std::move(replay), &output);
  Console con(replaying);
  Played played;
  try {
    const ProgramEnding ending = playProgram(con);
    played.status = ending.status;
    played.lastWords = ending.lastWords;
    replaying.expectUsedUp();
  } catch (const ReplayEnded&) {
    con.writeFailure(kRecordingEnds);
    played.lastWords = kRecordingEnds;
    played.status = 0;
    // A moment to read it, or a key (Ctrl+C too).
    try {
      if (waitAtTheEnd) output.waitKeyFor(std::chrono::seconds(5));
    } catch (const WatchEnded&) {
    }
  } catch (const WatchEnded& ended) {
    played.status = ended.broken ? 130 : 0;
  } catch (const ReplayDivergence& divergence) {
    played.status = 3;
    played.divergence = replaying.told(divergence);
  }
  return played;
}

}  // namespace

int verifyCommand(const CommandLine& line) {
  const ReplayFile file = readReplayFile(line.replayFile);
  if (!file.error.empty()) {
    complain(line.replayFile, file.error);
    return 1;
  }
  const VerifyResult result = verifyReplay(file.bytes);
  if (result.status != 0) {
    complain(line.replayFile, result.line);
    return result.status;
  }
  std::cout << result.line << '\n' << std::flush;
  return std::cout ? 0 : 1;
}

int watchCommand(const CommandLine& line, const TerminalOptions& options) {
  // Read first: a file that is no replay never takes the terminal.
  std::optional<Replay> replay = loadReplay(line.replayFile);
  if (!replay) return 1;
  std::unique_ptr<TerminalPlatform> terminal;
  try {
    terminal = std::make_unique<TerminalPlatform>(options);
  } catch (const TerminalError& e) {
    std::cerr << "kestralombardine: " << e.what() << '\n';
    return 1;
  }
  Played played;
  {
    WatchingPlatform watching(*terminal, line.speed);
    played = play(std::move(*replay), watching, true);
  }
  if (!played.lastWords.empty()) terminal->sayAtEnd({played.lastWords});
  terminal.reset();
  if (!played.divergence.empty()) complain(line.replayFile, played.divergence);
  return played.status;
}

int castCommand(const CommandLine& line) {
  std::optional<Replay> replay = loadReplay(line.replayFile);
  if (!replay) return 1;
  // Writing the cast over its replay would lose the game for good.
  struct stat from {
  }, to{};
  if (::stat(line.replayFile.c_str(), &from) == 0 && ::stat(line.castFile.c_str(), &to) == 0 &&
      from.st_dev == to.st_dev && from.st_ino == to.st_ino) {
    complain(line.castFile, "is the replay itself: the cast goes into another file");
    return 1;
  }
  std::ofstream out(line.castFile, std::ios::binary | std::ios::trunc);
  if (!out) {
    complain(line.castFile, "cannot be written");
    return 1;
  }
  Played played;
  {
    CastPlatform cast(out);
    played = play(std::move(*replay), cast, false);
  }
  out.flush();
  if (!out) {
    complain(line.castFile, "could not be written in full");
    return 1;
  }
  if (!played.divergence.empty()) complain(line.replayFile, played.divergence);
  return played.status;
}

std::vector<bool> verifiedRetirements(const std::vector<Retirement>& retirements,
                                      const std::string& replaysFolder) {
  // Every kept replay, for the saves its games wrote, and the retirements'.
  std::vector<std::string> paths;
  std::error_code error;
  if (!replaysFolder.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(replaysFolder, error)) {
      if (entry.path().extension() == kReplayExtension) paths.push_back(entry.path().string());
    }
  }
  for (const Retirement& r : retirements)
    if (!r.replay.empty()) paths.push_back(r.replay);
  std::map<std::string, VerifyResult> verified;
  for (const std::string& path : paths) {
    if (verified.contains(path)) continue;
    const ReplayFile file = readReplayFile(path);
    VerifyResult unread;
    unread.status = 1;
    verified[path] = file.error.empty() ? verifyReplay(file.bytes) : unread;
  }
  std::vector<VerifyResult> all;
  for (auto& [path, result] : verified)
    if (result.status == 0) all.push_back(result);
  const SaveProofs proofs = provedSaves(all);
  std::vector<bool> marks;
  for (const Retirement& r : retirements) {
    bool same = false;
    const auto found = verified.find(r.replay);
    if (!r.replay.empty() && found != verified.end() && found->second.status == 0) {
      for (const GameRecord& game : found->second.games) {
        same = same || (game.ending == "retired" && game.name == r.name && game.month == r.month &&
                        game.year == r.year && game.netWorth == r.netWorth &&
                        unrankedReason(game, proofs.isProved()).empty());
      }
    }
    marks.push_back(same);
  }
  return marks;
}

GameRecording::GameRecording(const CommandLine& line, const std::string& dataFolder) {
  if (line.noRecord) return;
  std::string folder;
  if (!line.recordFile.empty()) {
    path_ = absolute(line.recordFile);
  } else if (dataFolder.empty()) {
    warnings_.push_back(std::string("the game is not recorded: ") + kNoDataFolder);
    return;
  } else {
    folder = dataFolder + "/" + kReplaysFolderName;
    if (const std::string problem = prepareFolder(folder, kDataFolderMode); !problem.empty()) {
      warnings_.push_back("the game is not recorded in " + printable(folder) + ": " +
                          printable(problem));
      return;
    }
    path_ = newReplayPath(folder);
  }
  sink_ = std::make_unique<FileSink>(path_);
  if (!sink_->problem().empty()) {
    warnings_.push_back("the game is not recorded in " + printable(path_) + ": " +
                        printable(sink_->problem()));
    sink_.reset();
    return;
  }
  folder_ = folder;
  dataFolder_ = dataFolder;
}

void GameRecording::pruneOldReplays() {
  if (folder_.empty()) return;
  const std::string folder = std::exchange(folder_, {});
  try {
    // The replays of the hall of fame's retirements stay, however old.
    std::vector<std::string> spared;
    FileStore store(dataFolder_);
    for (const Retirement& r : readHallOfFame(store).entries)
      if (!r.replay.empty()) spared.push_back(r.replay);
    pruneReplays(folder, kReplaysKept, spared);
  } catch (const std::exception&) {
    // Old replays stay till the next game; this one goes on.
  }
}

Platform& GameRecording::platform(Platform& terminal) {
  if (!sink_) return terminal;
  recorder_.emplace(terminal, *sink_, path_);
  // Not before the first frame: a folder of many replays would hold it up.
  recorder_->afterFirstFrame([this] { pruneOldReplays(); });
  return *recorder_;
}

std::vector<std::string> GameRecording::finish() {
  // A game that never showed a frame still leaves the folder tidy.
  pruneOldReplays();
  if (recorder_) {
    recorder_->finish();
    if (!recorder_->problem().empty()) {
      warnings_.push_back("the game is not recorded in full in " + printable(path_) + ": " +
                          printable(recorder_->problem()));
    }
  }
  return std::move(warnings_);
}

}  // namespace kl
