#include "platform/files/file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

namespace kl {
namespace {

// Temporary files of a save in progress are this and six letters or digits,
// as both ways of naming one make them; each is locked by the save that made
// it, so one that nobody locks was left by a killed save.
constexpr std::string_view kTempPrefix = ".nam-save-";
constexpr std::size_t kTempLetters = 6;

bool isTemporaryName(std::string_view name) {
  if (name.size() != kTempPrefix.size() + kTempLetters || !name.starts_with(kTempPrefix))
    return false;
  for (const char c : name.substr(kTempPrefix.size())) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter) return false;
  }
  return true;
}

// Owns a descriptor and closes it on every path. Moved, never copied: a copy
// would close the descriptor twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, for a caller that must see close's result.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The new content, complete (on disk when synced), with the permissions it is
// to have; 0, or the errno of the failure.
int fill(int fd, std::string_view bytes, mode_t mode, bool sync) {
  if (!writeAll(fd, bytes) || (sync && ::fsync(fd) != 0)) return errno;
  ::fchmod(fd, mode);
  return 0;
}

std::string randomTempName() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 rng{std::random_device{}()};
  std::string name(kTempPrefix);
  for (std::size_t i = 0; i < kTempLetters; ++i) name += kLetters[rng() % (sizeof kLetters - 1)];
  return name;
}

// Gives an unnamed file a name in the folder. Without the privilege to link
// a descriptor directly, its entry in /proc does the same.
bool linkUnnamed(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

FileStatus fileStatusFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return FileStatus::notFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileStatus::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileStatus::writeProtected;
    default:
      return FileStatus::ioError;
  }
}

std::string writeFailureReason(int error) {
  // A missing folder, not a missing file: the file is being made.
  if (error == ENOENT) return "the folder does not exist";
  std::string reason = std::error_code(error, std::generic_category()).message();
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

FileStore::FileStore(std::string directory, Sync sync)
    : directory_(std::move(directory)), sync_(sync == Sync::toDisk) {}

std::string FileStore::resolve(std::string_view name) const {
  std::string wanted(name);
  // An exact match wins over a different spelling, so it needs no search.
  struct stat info {};
  std::string exact = directory_ + "/" + wanted;
  if (::lstat(exact.c_str(), &info) == 0) return exact;
  if (DIR* dir = ::opendir(directory_.c_str())) {
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
      if (::strcasecmp(entry->d_name, wanted.c_str()) == 0) {
        found = entry->d_name;
        // An exact match wins over a different spelling.
        if (found == wanted) break;
      }
    }
    ::closedir(dir);
    if (!found.empty()) return directory_ + "/" + found;
  }
  return directory_ + "/" + wanted;
}

FileRead FileStore::read(std::string_view name, std::size_t limit) {
  FileRead result;
  // Non-blocking, so that a FIFO or a device in the file's place cannot hold
  // the open; only a regular file is read.
  Fd file(::open(resolve(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) {
    result.status = fileStatusFromErrno(errno);
    // A file we may not read is not a write protection.
    if (result.status == FileStatus::writeProtected) result.status = FileStatus::ioError;
    return result;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    result.status = fileStatusFromErrno(errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.status = FileStatus::ioError;
    return result;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > limit) {
    result.status = FileStatus::tooLarge;
    return result;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = FileStatus::ioError;
      return result;
    }
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
    // The file may grow while it is read: never take more than the limit.
    if (result.bytes.size() > limit) {
      result.bytes.clear();
      result.status = FileStatus::tooLarge;
      return result;
    }
  }
  return result;
}

void FileStore::removeStaleTemporaries() {
  cleaned_ = true;
  DIR* dir = ::opendir(directory_.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!isTemporaryName(name)) continue;
    Fd file(
        ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!file.valid()) continue;
    struct stat opened {};
    struct stat named {};
    // Only our own files, and only those no save holds; the name must still
    // be the file we locked.
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
      continue;
    }
    ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

mode_t FileStore::modeFor(const std::string& target) const {
  // Keep the permissions an existing save had, else the usual ones.
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::optional<int> FileStore::replaceUnnamed(const std::string& target, std::string_view bytes,
                                             mode_t mode) const {
  Fd file(::open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!file.valid()) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
    return errno;
  }
  // Locked before it has a name, so that no other save takes it for stale.
  ::flock(file.get(), LOCK_EX);
  if (const int error = fill(file.get(), bytes, mode, sync_); error != 0) return error;
  // A name is needed for the rename; it exists only between these two calls.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = directory_ + "/" + randomTempName();
    if (!linkUnnamed(file.get(), temp)) {
      if (errno == EEXIST) continue;
      return std::nullopt;  // nothing was named: the named way can still work
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      const int error = errno;
      ::unlink(temp.c_str());
      return error;
    }
    return 0;
  }
  return EEXIST;
}

int FileStore::replaceNamed(const std::string& target, std::string_view bytes, mode_t mode) const {
  for (;;) {
    std::string temp = directory_ + "/" + std::string(kTempPrefix) + "XXXXXX";
    Fd file(::mkstemp(temp.data()));
    if (!file.valid()) return errno;
    ::flock(file.get(), LOCK_EX);
    // Another save may have taken the file for stale before it was locked.
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && info.st_nlink == 0) continue;
    int error = fill(file.get(), bytes, mode, sync_);
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temp.c_str());
    return error;
  }
}

std::string FileStore::fullFolder() const {
  std::error_code ignored;
  std::filesystem::path full = std::filesystem::absolute(directory_, ignored);
  if (full.empty()) return directory_;
  full = full.lexically_normal();
  // "/usr/." is "/usr/" once normal: the folder is named without the slash.
  if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
  return full.string();
}

FileWrite FileStore::replace(std::string_view name, std::string_view bytes) {
  const std::string target = resolve(name);
  // Those were left by earlier runs: one look per store is enough.
  if (!cleaned_) removeStaleTemporaries();
  // The new content goes to a temporary file beside the old one and is renamed
  // over it only when complete on disk, so no failure loses the saved game.
  // An unnamed one leaves nothing behind when the program is killed meanwhile.
  const mode_t mode = modeFor(target);
  std::optional<int> error = replaceUnnamed(target, bytes, mode);
  if (!error) error = replaceNamed(target, bytes, mode);
  if (*error != 0) {
    const FileStatus status = fileStatusFromErrno(*error);
    // A missing folder is not a missing file.
    return FileWrite{status == FileStatus::notFound ? FileStatus::ioError : status, fullFolder(),
                     writeFailureReason(*error)};
  }
  // Make the rename itself durable.
  if (sync_) {
    Fd dir(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
  }
  return {};
}

std::string prepareFolder(const std::string& path, mode_t mode, bool written) {
  if (path.empty()) return std::strerror(ENOENT);
  // Each missing folder on the way, from the top down; one that exists is
  // checked only at the end.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
      // A parent we may not look into may still hold the folder.
      const int error = errno;
      struct stat info {};
      if (::stat(part.c_str(), &info) != 0) return std::strerror(error);
    }
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
  if (::access(path.c_str(), written ? R_OK | W_OK | X_OK : R_OK | X_OK) != 0)
    return std::strerror(errno);
  return {};
}

std::string dataFolder(const char* xdgDataHome, const char* home) {
  // The XDG rule: a relative XDG_DATA_HOME is ignored.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    return std::string(xdgDataHome) + "/kestralombardine";
  }
  if (home != nullptr && home[0] != '\0')
    return std::string(home) + "/.local/share/kestralombardine";
  return {};
}

std::string userDataFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    if (const passwd* entry = ::getpwuid(::getuid())) home = entry->pw_dir;
  }
  return dataFolder(std::getenv("XDG_DATA_HOME"), home);
}

}  // namespace kl
