#pragma once
// Runs a check in a child process, after `prepare` has set up there what the
// check needs (limits, alarms, another user) so none of it reaches the test
// itself. The check holds when the child exits with success; a failed fork,
// a `prepare` that returns false or a child killed by a signal fails it.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kl::test {

inline bool holdsInAChild(const std::function<bool()>& prepare,
                          const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!prepare()) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kl::test
