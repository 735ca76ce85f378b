#pragma once
// A month's visit to Hong Kong that changes nothing: the draws it takes and
// the keys that decline everything it offers.
#include <string>
#include <vector>

#include "support/chance.h"

namespace kl::test {

// Tin Wo's share of the cash (none is paid) and the body-guards roll that
// misses (any roll but 2 of 0 to 4).
inline std::vector<float> quietHongKong() {
  return {drawFor(10, 100), drawFor(0, 5)};
}

// No donation, no business with Wu, no bank.
inline const std::string kDeclineHongKong = "NNN";

}  // namespace kl::test
