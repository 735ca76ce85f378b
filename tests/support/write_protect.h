#pragma once
// Runs a check in a child process that may read the folder but not write it:
// the folder is made read-only, or, for root, who may write anywhere, the
// child gives up root for an unprivileged user.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace kl::test {

inline bool holdsInAReadOnlyFolder(const std::string& folder, const std::function<bool()>& check) {
  struct stat before {};
  if (::stat(folder.c_str(), &before) != 0) return false;
  ::chmod(folder.c_str(), 0555);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(folder.c_str(), before.st_mode & 07777);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kl::test
