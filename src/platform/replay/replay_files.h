#pragma once
// Replays on disk: reading one whole, and the folder where every game is
// recorded, the newest kept.
#include <cstddef>
#include <string>
#include <vector>

namespace kl {

struct ReplayFile {
  std::string bytes;
  // Why it cannot be read, in one line; empty when it was.
  std::string error;
};
// The file whole, unless it is larger than any replay (said so, unread).
ReplayFile readReplayFile(const std::string& path);

inline constexpr const char* kReplaysFolderName = "replays";
inline constexpr const char* kReplayExtension = ".replay";
inline constexpr std::size_t kReplaysKept = 50;

// A new file in the folder for a game starting now, made empty: its local
// date and time, numbered on when one of that second exists.
std::string newReplayPath(const std::string& folder);

// The newest replay of the folder that holds anything, as a path; empty when
// there is none.
std::string newestReplay(const std::string& folder);

// Removes the oldest replays of the folder past the newest `keep`, passing
// over the files that the paths in `spared` name, however spelt (the hall of
// fame's). Gives the names removed.
std::vector<std::string> pruneReplays(const std::string& folder, std::size_t keep,
                                      const std::vector<std::string>& spared);

}  // namespace kl
