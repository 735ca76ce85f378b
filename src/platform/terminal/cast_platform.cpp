/*
 * Writes shown grids as an asciicast stream: the constructor emits the header line, then show adds
 * one event for each grid that gives bytes, stamped with the clock that pauses and tones advance.
 */
#include "platform/terminal/cast_platform.h"

#include <cstdio>

namespace kl {

std::string jsonStringBody(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // Unsigned, since a UTF-8 byte above 0x7f would be negative as a signed char and pass for a
    // control code.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

CastPlatform::CastPlatform(std::ostream& out)
    : out_(out), renderer_(GlyphMode::utf8, ColorMode::bright) {
  renderer_.setScreenSize(kRows, kCols);
  char header[160];
  std::snprintf(header, sizeof header,
                "{\"version\": 2, \"width\": %d, \"height\": %d, \"idle_time_limit\": %.1f, "
                "\"env\": {\"TERM\": \"xterm-256color\"}}\n",
                kCols, kRows, kIdleTimeLimit);
  out_ << header;
}

void CastPlatform::show(const Grid& grid) {
  bytes_.clear();
  renderer_.render(grid, bytes_);
  if (bytes_.empty()) return;
  char time[32];
  // Microseconds become seconds: 1500000 is written as 1.500000.
  std::snprintf(time, sizeof time, "[%.6f, \"o\", \"", static_cast<double>(now_.count()) / 1e6);
  out_ << time << jsonStringBody(bytes_) << "\"]\n";
}

}  // namespace kl
