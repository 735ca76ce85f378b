/*
 * Turns replay events into text and text back into events. Writing appends one short token per
 * event: a tag character, then its number, key or file result. Reading goes through a Reader,
 * which checks the size, the header line and the final line end before it splits the rest into
 * tokens at spaces and line ends. The first problem stops the reading and is kept as the error,
 * and the events read before it stay in the result. Both directions share the status table and the
 * rule for plain bytes, so a change to one side must be matched on the other.
 */
#include "platform/replay/replay_format.h"

#include <array>
#include <cstdio>

#ifndef KL_VERSION
// Used when the build defines no version. A version must be one word, because readHeader refuses
// one that holds a space.
#define KL_VERSION "unknown"
#endif

namespace kl {
namespace {

using Kind = ReplayEvent::Kind;

// The position in this table is the digit in the file: diskFull is at 3, so a write that failed
// with it starts "r3". Reordering the entries would change the meaning of replays already written,
// and a seventh would also need the '5' in readToken raised.
constexpr std::array<FileStatus, 6> kStatuses{
    FileStatus::ok,       FileStatus::notFound,       FileStatus::tooLarge,
    FileStatus::diskFull, FileStatus::writeProtected, FileStatus::ioError};

char statusDigit(FileStatus status) {
  for (std::size_t i = 0; i < kStatuses.size(); ++i)
    if (kStatuses[i] == status) return static_cast<char>('0' + i);
  return '5';
}

// Each tag has to match a case in Reader::readToken, which rejects other characters, '?' among
// them.
char kindTag(Kind kind) {
  switch (kind) {
    case Kind::emptyPolls:
      return '.';
    case Kind::polledKey:
      return 'p';
    case Kind::waitedKey:
      return 'k';
    case Kind::timedKey:
      return 'w';
    case Kind::timedOut:
      return 't';
    case Kind::clock:
      return 'c';
    case Kind::fileRead:
      return 'f';
    case Kind::fileWrite:
      return 'r';
    case Kind::breakRequest:
      return 'b';
  }
  return '?';
}

// The digits are lower case because hexValue reads no others.
void appendHex(std::string& out, unsigned byte) {
  constexpr const char* kDigits = "0123456789abcdef";
  out += kDigits[(byte >> 4) & 15];
  out += kDigits[byte & 15];
}

// A byte that stands for itself in a key or a text: printable, and neither
// the escape nor the separator of texts.
bool plain(unsigned char byte) {
  // A space is not plain either, since it parts the tokens of a line; inside a key or text it is
  // written \20.
  return byte > 0x20 && byte < 0x7f && byte != '\\' && byte != ',';
}

// A scan code follows the character code only when it is not zero: a is "a", Enter (13) is "\0d",
// and an extended key with code 0 and scan 72 is "\0048". The reader relies on this to tell the
// two lengths apart.
void appendKey(std::string& out, const Key& key) {
  if (key.scan == 0 && plain(key.code)) {
    out += static_cast<char>(key.code);
    return;
  }
  out += '\\';
  appendHex(out, key.code);
  if (key.scan != 0) appendHex(out, key.scan);
}

// Commas are escaped as well, so a bare comma in a token always parts two fields: "a,b" is written
// a\2cb.
void appendText(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (plain(byte)) {
      out += c;
    } else {
      out += '\\';
      appendHex(out, byte);
    }
  }
}

std::string keyName(const Key& key) {
  if (key.code == 0) return "the extended key " + std::to_string(key.scan);
  if (key.code == '\r') return "the key Enter";
  if (key.code == ' ') return "the key Space";
  if (key.code > 0x20 && key.code < 0x7f) return std::string("the key '") + char(key.code) + "'";
  return "the key of code " + std::to_string(key.code);
}

// --------------------------------------------------------------- reading

class Reader {
 public:
  // Only a view is kept, so the bytes must outlive the call to read().
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  Replay read();

 private:
  // The first error wins, and the result is always false so that callers can return it directly.
  bool fail(std::string what) {
    if (replay_.error.empty()) replay_.error = std::move(what);
    return false;
  }
  // A file's contents may make a token very long, so the message shows at most its first 24
  // characters.
  bool damaged(std::string_view token, std::string_view why) {
    std::string shown(token.substr(0, 24));
    if (token.size() > shown.size()) shown += "...";
    return fail("line " + std::to_string(line_) + ": damaged: '" + shown + "' " + std::string(why));
  }
  bool strayByte(unsigned char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    return fail("line " + std::to_string(line_) + ": damaged: a byte no replay holds (" + hex +
                ")");
  }
  // A CR counts only as the first half of a CR LF line end.
  bool lineEndAt(std::size_t at) const {
    // A CR on its own is therefore taken into a token, where read() reports it as a stray byte.
    return bytes_[at] == '\n' ||
           (bytes_[at] == '\r' && at + 1 < bytes_.size() && bytes_[at + 1] == '\n');
  }
  bool readHeader(std::string_view first);
  bool readToken(std::string_view token);
  bool readKey(std::string_view& rest, Key& key);
  bool readText(std::string_view& rest, std::string& text);
  static bool readNumber(std::string_view digits, std::int64_t limit, std::int64_t& value);
  // The line is kept with the event. A run of empty polls merged from several tokens keeps the
  // line of the first.
  void add(const ReplayEvent& event) {
    replay_.events.push_back(event);
    replay_.events.back().line = line_;
  }

  std::string_view bytes_;
  Replay replay_;
  std::string_view token_;
  int line_ = 1;
};

bool Reader::readNumber(std::string_view digits, std::int64_t limit, std::int64_t& value) {
  // Nine digits at most give 999999999, so neither the sum here nor the callers' casts to 32 bits
  // can overflow. No sign is accepted, and value may be partly filled when the result is false.
  if (digits.empty() || digits.size() > 9) return false;
  value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= limit;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two lowercase hex digits from the front of rest.
bool takeHexByte(std::string_view& rest, unsigned& byte) {
  // On failure rest and byte are left as they were. "1b" gives 1 * 16 + 11 = 27.
  if (rest.size() < 2) return false;
  const int high = hexValue(rest[0]), low = hexValue(rest[1]);
  if (high < 0 || low < 0) return false;
  byte = static_cast<unsigned>(high * 16 + low);
  rest.remove_prefix(2);
  return true;
}

// Takes one key from the front of rest and leaves what follows, such as the "+20" of a delay, to
// readToken. A plain key is a single character, so in "p++5" the first '+' is the key and the
// second starts the delay.
bool Reader::readKey(std::string_view& rest, Key& key) {
  if (rest.empty()) return false;
  if (rest.front() != '\\') {
    if (!plain(static_cast<unsigned char>(rest.front()))) return false;
    key = Key{static_cast<std::uint8_t>(rest.front()), 0};
    rest.remove_prefix(1);
    return true;
  }
  rest.remove_prefix(1);
  unsigned code = 0, scan = 0;
  if (!takeHexByte(rest, code)) return false;
  // After the code comes the end, a delay or a scan code. No hex digit is a '+', so the two cannot
  // be confused. A zero scan is refused: Enter is "\0d", never "\0d00".
  if (!rest.empty() && rest.front() != '+' && (!takeHexByte(rest, scan) || scan == 0)) return false;
  // Each key has one spelling, so that a file reads back as it was written.
  if (scan == 0 && plain(static_cast<unsigned char>(code))) return false;
  key = Key{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(scan)};
  return true;
}

// Stops at a bare comma or at the end and leaves the comma for the caller to check. Unlike readKey
// it also accepts a plain byte in its escaped form, such as \61 for a.
bool Reader::readText(std::string_view& rest, std::string& text) {
  while (!rest.empty() && rest.front() != ',') {
    if (rest.front() == '\\') {
      rest.remove_prefix(1);
      unsigned byte = 0;
      if (!takeHexByte(rest, byte)) return false;
      text += static_cast<char>(byte);
    } else if (plain(static_cast<unsigned char>(rest.front()))) {
      text += rest.front();
      rest.remove_prefix(1);
    } else {
      return false;
    }
  }
  return true;
}

bool Reader::readToken(std::string_view token) {
  ReplayEvent event;
  // The token must hold at least its tag; read() never passes an empty one.
  std::string_view rest = token.substr(1);
  std::int64_t number = 0;
  switch (token.front()) {
    case '.': {
      // A bare "." is one poll and ".3" is three; ".0" is refused.
      if (!rest.empty() && (!readNumber(rest, kReplayNumberLimit, number) || number == 0))
        return damaged(token, "is no count of empty polls");
      const std::int64_t count = rest.empty() ? 1 : number;
      // Runs that follow each other are one run: the count is all that matters.
      if (!replay_.events.empty() && replay_.events.back().kind == Kind::emptyPolls &&
          replay_.events.back().count + count <= kReplayNumberLimit) {
        // ".2 .3" becomes a single event with a count of 5. A sum past the limit starts a new
        // event instead, so a count stays within range.
        replay_.events.back().count += static_cast<std::int32_t>(count);
        return true;
      }
      event.kind = Kind::emptyPolls;
      event.count = static_cast<std::int32_t>(count);
      break;
    }
    case 'p':
    case 'k':
    case 'w': {
      event.kind = token.front() == 'p'   ? Kind::polledKey
                   : token.front() == 'k' ? Kind::waitedKey
                                          : Kind::timedKey;
      if (!readKey(rest, event.key)) return damaged(token, "holds no key");
      if (!rest.empty()) {
        // The '+' must be followed by a number: "pa+" is damaged, while "p+" is the key '+' with
        // no delay.
        if (rest.front() != '+' || !readNumber(rest.substr(1), kReplayNumberLimit, number))
          return damaged(token, "has no time after its key");
        event.delayMillis = static_cast<std::int32_t>(number);
      }
      break;
    }
    case 't':
      if (!rest.empty()) return damaged(token, "is no timed-out wait");
      event.kind = Kind::timedOut;
      break;
    case 'c':
      if (!readNumber(rest, kReplayNumberLimit, number))
        return damaged(token, "is no clock reading (milliseconds since midnight)");
      event.kind = Kind::clock;
      event.count = static_cast<std::int32_t>(number);
      break;
    case 'b':
      if (!rest.empty() && !readNumber(rest, kReplayNumberLimit, number))
        return damaged(token, "is no break");
      event.kind = Kind::breakRequest;
      // A bare "b" is a break with no quiet calls counted before it.
      event.count = static_cast<std::int32_t>(rest.empty() ? 0 : number);
      break;
    case 'f':
    case 'r': {
      const bool read = token.front() == 'f';
      const char* what = read ? "is no file read" : "is no file write";
      // The digit is checked before it is used as an index into kStatuses.
      if (rest.empty() || rest.front() < '0' || rest.front() > '5') return damaged(token, what);
      event.kind = read ? Kind::fileRead : Kind::fileWrite;
      event.status = kStatuses[static_cast<std::size_t>(rest.front() - '0')];
      rest.remove_prefix(1);
      ReplayText text;
      // A read that worked may hold bytes; a write that failed says where and why.
      const bool ok = event.status == FileStatus::ok;
      // "f0" is a file read that gave no bytes and "f0,hi" one that gave "hi". Another bare comma
      // after the bytes leaves rest non-empty and makes the token damaged.
      if (read && ok && !rest.empty()) {
        if (rest.front() != ',') return damaged(token, what);
        rest.remove_prefix(1);
        if (!readText(rest, text.bytes) || !rest.empty()) return damaged(token, what);
      } else if (!read && !ok) {
        if (rest.empty() || rest.front() != ',') return damaged(token, what);
        rest.remove_prefix(1);
        // Here rest must not be empty, as the comma before the reason is required even when the
        // reason is not given: "r3,," is accepted, "r3," is not.
        if (!readText(rest, text.bytes) || rest.empty()) return damaged(token, what);
        rest.remove_prefix(1);
        if (!readText(rest, text.reason) || !rest.empty()) return damaged(token, what);
      } else if (!rest.empty()) {
        return damaged(token, what);
      }
      // The index is taken before the push, so it points at the entry added next. Each file event
      // gets an entry, even an empty one.
      event.text = static_cast<std::uint32_t>(replay_.texts.size());
      replay_.texts.push_back(std::move(text));
      break;
    }
    default:
      return damaged(token, "is no event");
  }
  add(event);
  return true;
}

bool textByte(unsigned char byte) {
  return (byte >= 0x20 && byte < 0x7f) || byte == '\n' || byte == '\r' || byte == '\t';
}

bool Reader::readHeader(std::string_view first) {
  // The line was split at '\n', so a file with CR LF line ends still has its CR here.
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  const std::string magic = std::string(kReplayMagic) + " ";
  if (!first.starts_with(magic))
    return fail("not a replay: it does not begin with '" + magic + "'");
  std::string_view rest = first.substr(magic.size());
  // The version is written back as it was read: no byte in it that a
  // reader would take otherwise.
  for (const char c : rest)
    if (c < 0x20 || c > 0x7e) return strayByte(static_cast<unsigned char>(c));
  const std::size_t space = rest.find(' ');
  std::int64_t format = 0;
  if (!readNumber(rest.substr(0, space), kReplayNumberLimit, format) || format == 0)
    return fail("line 1: damaged: no format number after '" + magic + "'");
  // Checked before the rest of the line, so that a newer format is reported as newer even if its
  // header goes on differently.
  if (format > kReplayFormat)
    return fail("made by a newer version of the game: replay format " + std::to_string(format) +
                ", this one reads format " + std::to_string(kReplayFormat));
  replay_.format = static_cast<int>(format);
  constexpr std::string_view kGame = " game ";
  // Without a space the position is npos, and substr would throw on it; an empty rest fails the
  // next check instead.
  rest = space == std::string_view::npos ? std::string_view() : rest.substr(space);
  if (!rest.starts_with(kGame) || rest.size() == kGame.size() ||
      rest.find(' ', kGame.size()) != std::string_view::npos)
    return fail("line 1: damaged: no game version after the format");
  replay_.gameVersion = std::string(rest.substr(kGame.size()));
  return true;
}

Replay Reader::read() {
  if (bytes_.empty()) {
    fail("empty: not a replay");
    return replay_;
  }
  if (bytes_.size() > kReplayLimit) {
    fail("too large for a replay: " + std::to_string(bytes_.size()) + " bytes, at most " +
         std::to_string(kReplayLimit));
    return replay_;
  }
  const std::size_t firstEnd = bytes_.find('\n');
  const std::string_view first = bytes_.substr(0, firstEnd);
  // Looking at the start of the first line is enough to tell a binary file, and gives a clearer
  // message than a missing header would.
  for (const char c : first.substr(0, 512)) {
    if (!textByte(static_cast<unsigned char>(c))) {
      fail("a binary file, not a replay");
      return replay_;
    }
  }
  // The first test covers a file cut inside the magic, the second one cut after it. Otherwise
  // readHeader is called only for its message, since a line without the magic cannot pass it.
  if (firstEnd == std::string_view::npos) {
    // A header cut short, or one whole but without its line end.
    if (kReplayMagic.starts_with(first) || first.starts_with(kReplayMagic))
      fail("truncated: the file ends in its first line");
    else
      readHeader(first);
    return replay_;
  }
  if (!readHeader(first)) return replay_;
  // Every write of the recorder ends a line: a file that does not was cut
  // off in the middle of one.
  if (bytes_.back() != '\n') {
    int lines = 1;
    for (const char c : bytes_)
      if (c == '\n') ++lines;
    fail("truncated: line " + std::to_string(lines) + " is cut off");
    return replay_;
  }
  // A file with nothing after its header ends the loop at once: a replay with no events and no
  // error.
  std::size_t at = firstEnd + 1;
  line_ = 2;
  while (at < bytes_.size()) {
    const char c = bytes_[at];
    if (c == '\n') {
      ++line_;
      ++at;
      continue;
    }
    // For a CR LF only the CR is skipped here. The '\n' is met on the next pass, so line_ goes up
    // once.
    if (c == ' ' || lineEndAt(at)) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < bytes_.size() && bytes_[end] != ' ' && !lineEndAt(end)) ++end;
    const std::string_view token = bytes_.substr(at, end - at);
    for (const char b : token) {
      // Commas and backslashes are not plain but belong to the syntax of a token; readToken judges
      // whether they stand in the right place.
      if (!plain(static_cast<unsigned char>(b)) && b != ',' && b != '\\') {
        strayByte(static_cast<unsigned char>(b));
        return replay_;
      }
    }
    if (!readToken(token)) return replay_;
    at = end;
  }
  return replay_;
}

}  // namespace

std::string_view gameVersion() {
  return KL_VERSION;
}

std::string replayHeader(std::string_view version) {
  return std::string(kReplayMagic) + " " + std::to_string(kReplayFormat) + " game " +
         std::string(version) + "\n";
}

// Adds no space or line end; the caller separates the tokens. Values the reader fills in by itself
// are left out: a count of 1 for polls, a delay of 0 and a break count of 0.
void appendReplayEvent(std::string& out, const ReplayEvent& event, const ReplayText& text) {
  out += kindTag(event.kind);
  switch (event.kind) {
    case Kind::emptyPolls:
      if (event.count != 1) out += std::to_string(event.count);
      break;
    case Kind::polledKey:
    case Kind::waitedKey:
    case Kind::timedKey:
      appendKey(out, event.key);
      if (event.delayMillis > 0) out += '+' + std::to_string(event.delayMillis);
      break;
    case Kind::timedOut:
      break;
    case Kind::clock:
      out += std::to_string(event.count);
      break;
    case Kind::breakRequest:
      if (event.count > 0) out += std::to_string(event.count);
      break;
    case Kind::fileRead:
      out += statusDigit(event.status);
      if (event.status == FileStatus::ok && !text.bytes.empty()) {
        out += ',';
        appendText(out, text.bytes);
      }
      break;
    case Kind::fileWrite:
      out += statusDigit(event.status);
      if (event.status != FileStatus::ok) {
        out += ',';
        // For a failed write text.bytes holds the folder. Both commas are written even when the
        // texts are empty, because the reader requires them.
        appendText(out, text.bytes);
        out += ',';
        appendText(out, text.reason);
      }
      break;
  }
}

std::string describeReplayEvent(const ReplayEvent& event) {
  switch (event.kind) {
    case Kind::emptyPolls:
      // Describes a single poll whatever the count, as an event may stand for a whole run.
      return "a poll that found no key";
    case Kind::polledKey:
      return "a poll that found " + keyName(event.key);
    case Kind::waitedKey:
      return "a wait that took " + keyName(event.key);
    case Kind::timedKey:
      return "a timed wait that took " + keyName(event.key);
    case Kind::timedOut:
      return "a timed wait that ran out";
    case Kind::clock:
      return "a clock reading of " + std::to_string(event.count);
    case Kind::fileRead:
      return "a file read";
    case Kind::fileWrite:
      return "a file write";
    case Kind::breakRequest:
      return "a break (Ctrl+C)";
  }
  return "an event";
}

Replay parseReplay(std::string_view bytes) {
  // Each call has a Reader of its own, since the line number and the result build up in it.
  return Reader(bytes).read();
}

}  // namespace kl
