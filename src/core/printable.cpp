/*
 * Builds an ASCII-only copy of a word, byte by byte.
 */
#include "core/printable.h"

#include <cstdio>

namespace kl {

std::string printable(std::string_view word) {
  std::string out;
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      // Holds four characters and the terminating null: byte 0x0a becomes \x0a.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

}  // namespace kl
