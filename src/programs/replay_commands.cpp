#include "programs/replay_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <streambuf>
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

// The replay in the file, or nothing after a line on standard error; its
// bytes too, where asked for.
std::optional<Replay> loadReplay(const std::string& path, std::string* bytes = nullptr) {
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
  if (bytes != nullptr) *bytes = std::move(file.bytes);
  return replay;
}

std::string absolute(const std::string& path) {
  if (path.starts_with("/")) return path;
  std::string here(4096, '\0');
  if (::getcwd(here.data(), here.size()) == nullptr) return path;
  here.resize(std::char_traits<char>::length(here.c_str()));
  return here + "/" + path;
}

// Plays the replay on the output (watching: on the terminal, which then
// holds the end); the exit status, and a divergence's line.
struct Played {
  int status = 0;
  std::string divergence;
  // What the screen ended with, for the shell's screen after.
  std::string lastWords;
  // Whether the replay played to its end or the game's, so that its result
  // can be told.
  bool playedThrough = false;
};
Played play(Replay replay, Platform& output, WatchingPlatform* watching) {
  ReplayingPlatform replaying(std::move(replay), &output);
  Console con(replaying);
  Played played;
  try {
    const ProgramEnding ending = playProgram(con);
    played.status = ending.status;
    played.lastWords = ending.lastWords;
    replaying.expectUsedUp();
    played.playedThrough = true;
  } catch (const ReplayEnded&) {
    con.writeFailure(kRecordingEnds);
    played.lastWords = kRecordingEnds;
    played.status = 0;
    played.playedThrough = true;
  } catch (const WatchEnded& ended) {
    // The watcher asked to stop: nothing to hold.
    played.status = ended.broken ? 130 : 0;
    if (watching != nullptr) watching->showLast();
    return played;
  } catch (const ReplayDivergence& divergence) {
    played.status = 3;
    played.divergence = replaying.told(divergence);
  }
  // The last screen stays until a key, however fast the replay went; q and
  // Ctrl+C end it as any key does.
  if (watching != nullptr) {
    try {
      watching->waitKey();
    } catch (const WatchEnded& ended) {
      if (ended.broken) played.status = 130;
    }
  }
  return played;
}

// An output stream's buffer over a file already opened: the cast's file is
// opened by hand, so that a pipe or a device is seen before anything waits
// on it.
class FileOutBuffer : public std::streambuf {
 public:
  explicit FileOutBuffer(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  FileOutBuffer(const FileOutBuffer&) = delete;
  FileOutBuffer& operator=(const FileOutBuffer&) = delete;
  ~FileOutBuffer() override {
    sync();
    ::close(fd_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* at = pbase();
    while (at < pptr()) {
      const ssize_t n = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += n;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
  }

  int fd_;
  std::array<char, 1 << 16> buffer_{};
};

// The cast's file, new or a regular one emptied; else -1 after a line on
// standard error. A pipe nobody reads would hold the program for ever, and a
// device is no place for a file.
int openCast(const std::string& path) {
  constexpr const char* kNotAFile = "is not a regular file: the cast goes into a file";
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    complain(path, kNotAFile);
    return -1;
  }
  // Not blocking to open, in case a pipe took the name meanwhile.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    complain(path, std::string("cannot be written: ") + std::strerror(errno));
    return -1;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    complain(path, kNotAFile);
    return -1;
  }
  if (::ftruncate(fd, 0) != 0) {
    complain(path, std::string("cannot be written: ") + std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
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
  std::string bytes;
  std::optional<Replay> replay = loadReplay(line.replayFile, &bytes);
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
    played = play(std::move(*replay), watching, &watching);
  }
  // How the game ended, in --verify's words, which read the game's own state.
  std::vector<std::string> lines;
  if (played.playedThrough) {
    if (const VerifyResult result = verifyReplay(bytes); result.status == 0)
      lines.push_back("End of the replay: " + printable(result.line) + ".");
  }
  terminal->sayAtEnd(printable(played.lastWords), lines);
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
  const int fd = openCast(line.castFile);
  if (fd < 0) return 1;
  FileOutBuffer buffer(fd);
  std::ostream out(&buffer);
  Played played;
  {
    CastPlatform cast(out);
    played = play(std::move(*replay), cast, nullptr);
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
  std::map<std::string, VerifyResult> verified;
  const auto verify = [&](const std::string& path, bool onlyIfItSaved) {
    if (verified.contains(path)) return;
    const ReplayFile file = readReplayFile(path);
    VerifyResult result;
    result.status = 1;
    if (file.error.empty()) {
      // A replay that never wrote a file proves no save: not worth playing.
      const Replay replay = parseReplay(file.bytes);
      const bool wrote = std::any_of(replay.events.begin(), replay.events.end(), [](auto& e) {
        return e.kind == ReplayEvent::Kind::fileWrite && e.status == FileStatus::ok;
      });
      if (!onlyIfItSaved || wrote) result = verifyReplay(file.bytes);
    }
    verified[path] = std::move(result);
  };
  for (const Retirement& r : retirements)
    if (!r.replay.empty()) verify(r.replay, false);
  // Every kept replay, for the saves its games wrote.
  std::error_code error;
  if (!replaysFolder.empty()) {
    for (std::filesystem::directory_iterator at(replaysFolder, error), end; !error && at != end;
         at.increment(error)) {
      if (at->path().extension() == kReplayExtension) verify(at->path().string(), true);
    }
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
