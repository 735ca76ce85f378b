#pragma once
// A replay: everything the game read through the platform, in order, as a
// text file (docs/replay-format.md). The game is fixed by these inputs, so
// giving them back plays the same game again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace kl {

inline constexpr std::string_view kReplayMagic = "kestralombardine replay";
inline constexpr int kReplayFormat = 1;
// Larger than any game a player could sit through (a thousand months take
// a few hundred KB), small enough to read whole and hold as events.
inline constexpr std::size_t kReplayLimit = 8u << 20;
// The most a number in a replay may be: a day in milliseconds fits, as does
// the longest wait anyone takes over a key.
inline constexpr std::int64_t kReplayNumberLimit = 999'999'999;

struct ReplayEvent {
  enum class Kind {
    emptyPolls,   // count polls found no key
    polledKey,    // a poll found key
    waitedKey,    // a wait for a key took key
    timedKey,     // a timed wait took key
    timedOut,     // a timed wait ran its limit
    clock,        // the wall clock read count milliseconds since midnight
    fileRead,     // a file read gave status and bytes
    fileWrite,    // a write gave status, folder and reason
    breakRequest  // Ctrl+C, after count sleeps, tones and waits without a key
  };
  Kind kind = Kind::emptyPolls;
  Key key;
  FileStatus status = FileStatus::ok;
  // The polls of a run, the clock's reading, or the calls before a break.
  std::int32_t count = 0;
  // For keys: milliseconds since the event before, the player's pace.
  std::int32_t delayMillis = 0;
  // For file events: the index of its texts in Replay::texts.
  std::uint32_t text = 0;
  // Where it stands in the file, for messages.
  std::int32_t line = 0;
};

// A read's bytes; a failed write's folder and reason.
struct ReplayText {
  std::string bytes;
  std::string reason;
};

// The first line, with its newline.
std::string replayHeader(std::string_view gameVersion);

// Appends the event as the file holds it, without a separator; text gives a
// file event's bytes, folder and reason.
void appendReplayEvent(std::string& out, const ReplayEvent& event, const ReplayText& text = {});

// What an event is, in a few words, for a message: "the key 'B'", "the
// clock's reading 43200000".
std::string describeReplayEvent(const ReplayEvent& event);

struct Replay {
  int format = 0;
  std::string gameVersion;
  std::vector<ReplayEvent> events;
  std::vector<ReplayText> texts;
  // Empty when the file is a replay; else one line saying what is wrong.
  std::string error;
};

// Never throws on bad bytes, and takes time in proportion to their size.
Replay parseReplay(std::string_view bytes);

// The game's version, as the header names it.
std::string_view gameVersion();

}  // namespace kl
