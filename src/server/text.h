#pragma once
// Text the server shows: names typed in the game (code page 437 bytes) made
// into UTF-8, escaped for HTML; identifiers checked; times written.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kl::server {

// Every byte as the game's screen draws it: control codes become their
// glyphs, so no byte of a name reaches a page or a log as a control.
std::string cp437ToUtf8(std::string_view bytes);

// For HTML text and attribute values alike.
std::string htmlEscape(std::string_view text);

// For one log line: printable ASCII kept, anything else as \xHH.
std::string logSafe(std::string_view text);

// 64 lowercase hex digits.
bool isSha256Hex(std::string_view text);

// An entry's id, "<sha256>-<n>" (n from 1), or a replay's hash alone (game 0).
struct EntryId {
  std::string replay;
  int game = 0;
};
std::optional<EntryId> parseEntryId(std::string_view text);
std::string entryId(std::string_view replay, int game);

// "2027-01-04T10:00:00Z".
std::string isoTime(std::chrono::system_clock::time_point when);

}  // namespace kl::server
