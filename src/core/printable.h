#pragma once
#include <string>
#include <string_view>

namespace kl {

// A word as it may be shown on a terminal: printable ASCII as it is, every
// other byte as \xNN.
std::string printable(std::string_view word);

}  // namespace kl
