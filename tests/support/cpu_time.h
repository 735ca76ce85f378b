#pragma once
// The processor time the whole process, all its threads, has used so far.
#include <time.h>

#include <chrono>

namespace kl::test {

inline std::chrono::nanoseconds processCpuTime() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The same in seconds.
inline double processCpuSeconds() {
  return std::chrono::duration<double>(processCpuTime()).count();
}

}  // namespace kl::test
