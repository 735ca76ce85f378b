#pragma once
// Runs a check in a child process where every file write past a few bytes
// fails as it would on a full disk, so the limit never reaches the test itself.
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "support/child_check.h"

namespace kl::test {

inline bool holdsOnAFullDisk(const std::function<bool()>& check) {
  return holdsInAChild(
      [] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return true;
      },
      check);
}

}  // namespace kl::test
