#pragma once
// SHA-256 of a byte string, as 64 lowercase hex digits: the name of a replay
// and of a save file, for a program that keeps them.
#include <string>
#include <string_view>

namespace kl {

std::string sha256Hex(std::string_view bytes);

}  // namespace kl
