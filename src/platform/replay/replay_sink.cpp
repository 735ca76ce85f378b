#include "platform/replay/replay_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kl {

FileSink::FileSink(std::string path) : path_(std::move(path)) {
  // Not blocking to open: a named pipe that nobody reads would hold the game
  // before its first screen. Writes block as usual.
  fd_ =
      ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd_ < 0) {
    problem_ = std::strerror(errno);
    return;
  }
  // A file ignores the flag; a pipe would fail a write it cannot take at once.
  if (const int flags = ::fcntl(fd_, F_GETFL); flags >= 0) {
    [[maybe_unused]] const int cleared = ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  }
}

FileSink::~FileSink() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSink::append(std::string_view bytes) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    problem_ = std::strerror(n < 0 ? errno : ENOSPC);
    // Half an append would read as a damaged file: the replay ends at the
    // last whole one instead, and nothing more is written.
    if (::ftruncate(fd_, static_cast<off_t>(kept_)) != 0) {
      // Nothing better can be done: the reader calls the file truncated.
    }
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  kept_ += static_cast<long long>(bytes.size());
  return true;
}

}  // namespace kl
