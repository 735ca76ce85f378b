#include "platform/file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace kl {
namespace {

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

}  // namespace

FileStatus fileStatusFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return FileStatus::notFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileStatus::diskFull;
    default:
      return FileStatus::ioError;
  }
}

FileStore::FileStore(std::string directory) : directory_(std::move(directory)) {}

std::string FileStore::resolve(std::string_view name) const {
  std::string wanted(name);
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
  Fd file(::open(resolve(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) {
    result.status = fileStatusFromErrno(errno);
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

FileStatus FileStore::replace(std::string_view name, std::string_view bytes) {
  const std::string target = resolve(name);
  // The new content goes to a temporary file beside the old one and is renamed
  // over it only when complete on disk, so no failure loses the saved game.
  std::string temp = directory_ + "/.nam-save-XXXXXX";
  Fd file(::mkstemp(temp.data()));
  if (!file.valid()) return fileStatusFromErrno(errno);
  FileStatus status = FileStatus::ok;
  if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0) status = fileStatusFromErrno(errno);
  if (status == FileStatus::ok) {
    // Keep the permissions an existing save had, else the usual ones.
    struct stat info {};
    mode_t mode = 0666;
    if (::stat(target.c_str(), &info) == 0)
      mode = info.st_mode & 07777;
    else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode &= ~mask;
    }
    ::fchmod(file.get(), mode);
  }
  int closeResult = file.close();
  if (status == FileStatus::ok && closeResult != 0) status = fileStatusFromErrno(errno);
  if (status == FileStatus::ok && ::rename(temp.c_str(), target.c_str()) != 0)
    status = fileStatusFromErrno(errno);
  if (status != FileStatus::ok) {
    ::unlink(temp.c_str());
    // A missing folder is not a missing file.
    if (status == FileStatus::notFound) status = FileStatus::ioError;
    return status;
  }
  // Make the rename itself durable.
  Fd dir(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return FileStatus::ok;
}

}  // namespace kl
