/*
 * Turns text and times into the forms the server sends, logs and accepts. Two functions rewrite
 * text for HTML and for the log, another turns code page 437 into UTF-8, and the rest check, read
 * and write the ids of entries, which are a hash with a game number after a dash. The functions
 * share no state, and the parsers refuse bad input by returning false or nullopt.
 */
#include "server/text.h"

#include <charconv>
#include <cstdint>
#include <ctime>

#include "core/cp437.h"

namespace kl::server {

std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // char may be signed, so codes from 128 up would turn negative without the cast.
    const auto code = static_cast<std::uint8_t>(c);
    // The blanks of codes 0 and 255 are shown as plain spaces.
    const char32_t point = cp437ToUnicode(code);
    out += point == 0 || point == 0xa0 ? std::string(" ") : utf8Encode(point);
  }
  return out;
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // One pass over the input, so the ampersands written here are not escaped again. Both quotes
    // are covered, for use inside attributes.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string logSafe(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    // A newline becomes \x0a and cannot start a new line in the log. The backslash is escaped too,
    // so a literal \x0a in the text stays distinct from an escaped newline.
    if (code >= 0x20 && code < 0x7f && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[code >> 4];
      out += kHex[code & 15];
    }
  }
  return out;
}

bool isSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::optional<EntryId> parseEntryId(std::string_view text) {
  EntryId id;
  if (text.size() < 64 || !isSha256Hex(text.substr(0, 64))) return std::nullopt;
  id.replay = std::string(text.substr(0, 64));
  // A bare hash is accepted and leaves the game at its default.
  if (text.size() == 64) return id;
  const std::string_view rest = text.substr(64);
  // A dash and one to four digits, the first not 0: "-12" passes, while "-012" and "-12345" do
  // not.
  if (rest.size() < 2 || rest.size() > 5 || rest[0] != '-' || rest[1] == '0') return std::nullopt;
  const char* first = rest.data() + 1;
  const char* last = rest.data() + rest.size();
  const auto [end, error] = std::from_chars(first, last, id.game);
  // Reading must stop exactly at the end, which refuses "-12x".
  if (error != std::errc() || end != last || id.game < 1) return std::nullopt;
  return id;
}

std::string entryId(std::string_view replay, int game) {
  return std::string(replay) + "-" + std::to_string(game);
}

std::string isoTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  // Fills the caller's own struct, so threads do not share a buffer as they would with gmtime.
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace kl::server
