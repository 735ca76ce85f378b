#include "platform/replay/replay_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/replay/replay_format.h"

namespace kl {

ReplayFile readReplayFile(const std::string& path) {
  ReplayFile file;
  // O_NONBLOCK keeps the open from hanging on a pipe that has no writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. The checks then use the descriptor, so they
  // concern the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    // Taken before close(), which may change errno.
    file.error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    file.error = S_ISDIR(info.st_mode) ? "a folder, not a replay" : "not a regular file";
    return file;
  }
  if (static_cast<unsigned long long>(info.st_size) > kReplayLimit) {
    ::close(fd);
    file.error = "too large for a replay: " + std::to_string(info.st_size) + " bytes, at most " +
                 std::to_string(kReplayLimit);
    return file;
  }
  // One byte past the limit tells a file that grew meanwhile.
  std::string bytes(kReplayLimit + 1, '\0');
  std::size_t got = 0;
  // read() may give less than asked, so it is repeated until the end of the file or a full buffer.
  // A buffer filled to kReplayLimit + 1 is returned without an error here; parseReplay() refuses
  // it by its size.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      file.error = std::strerror(errno);
      ::close(fd);
      return file;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  file.bytes = std::move(bytes);
  return file;
}

std::string newReplayPath(const std::string& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  // The first try has no number and the second ends in "-2". The file is left empty and closed,
  // and the caller gets only its path.
  for (int n = 1;; ++n) {
    std::string path =
        folder + "/" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + kReplayExtension;
    // Made here, so that two games starting in the same second never write
    // into one file; any trouble but a taken name is the recorder's to say.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd >= 0) ::close(fd);
    // errno still belongs to open() here, because close() runs only when open() worked.
    if (fd >= 0 || errno != EEXIST || n > 999) return path;
  }
}

namespace {

struct Entry {
  std::string name;
  long long modified;
  long long size;
  dev_t device;
  ino_t inode;
};

// The folder's replays, the newest first: by time, then by name, which holds
// the time to the second.
std::vector<Entry> replaysNewestFirst(const std::string& folder) {
  std::vector<Entry> entries;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (!name.ends_with(kReplayExtension)) continue;
      std::string path = folder;
      path += '/';
      path += name;
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      entries.push_back({name, static_cast<long long>(info.st_mtime),
                         static_cast<long long>(info.st_size), info.st_dev, info.st_ino});
    }
    ::closedir(dir);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.name > b.name;
  });
  return entries;
}

}  // namespace

std::string newestReplay(const std::string& folder) {
  for (const Entry& e : replaysNewestFirst(folder))
    if (e.size > 0) return folder + "/" + e.name;
  return {};
}

std::vector<std::string> pruneReplays(const std::string& folder, std::size_t keep,
                                      const std::vector<std::string>& spared) {
  // The spared are known by the file they name, not by the spelling of its
  // path: a data folder given with a trailing slash or a ".." on one run
  // and without on the next names the same replays.
  std::vector<std::pair<dev_t, ino_t>> sparedFiles;
  for (const std::string& path : spared) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) sparedFiles.emplace_back(info.st_dev, info.st_ino);
  }
  const std::vector<Entry> entries = replaysNewestFirst(folder);
  std::vector<std::string> removed;
  for (std::size_t i = keep; i < entries.size(); ++i) {
    const std::string path = folder + "/" + entries[i].name;
    const std::pair<dev_t, ino_t> file{entries[i].device, entries[i].inode};
    if (std::find(sparedFiles.begin(), sparedFiles.end(), file) != sparedFiles.end()) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(entries[i].name);
  }
  return removed;
}

}  // namespace kl
