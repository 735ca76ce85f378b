#pragma once
// Runs a check in a child process that may read the folder but not write it:
// the folder is made read-only, or, for root, who may write anywhere, the
// child gives up root for an unprivileged user.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/child_check.h"

namespace kl::test {

inline bool holdsInAReadOnlyFolder(const std::string& folder, const std::function<bool()>& check) {
  struct stat before {};
  if (::stat(folder.c_str(), &before) != 0) return false;
  ::chmod(folder.c_str(), 0555);
  const bool held = holdsInAChild(
      [] {
        constexpr uid_t kNobody = 65534;
        return ::geteuid() != 0 || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
      },
      check);
  ::chmod(folder.c_str(), before.st_mode & 07777);
  return held;
}

}  // namespace kl::test
