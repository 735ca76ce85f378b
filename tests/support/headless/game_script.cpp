/*
 * Turns a script's text into lists of keys, clock readings, files and write outcomes, then plays
 * them to the game as a platform. Reader splits the text into words and quoted strings, and
 * parseGameScript picks the list by the first word of each entry. ScriptedPlatform copies the
 * lists into queues and takes from the front as the game asks for keys, the time or a write. Keys,
 * readings and writes are queued separately, so their order relative to each other in the script
 * does not matter. Running out of keys at a wait, or of clock readings, ends the run with
 * ScriptExhausted, while running out of write outcomes does not.
 */
#include "support/headless/game_script.h"

#include <cctype>
#include <cstdio>

#include "core/control.h"

namespace kl::test {
namespace {

constexpr std::int64_t kDayMillis = 24LL * 3600 * 1000;

// Holds a view of the text, which must outlive the reader; the tokens it returns are copies.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next word or quoted string; empty at the end.
  std::optional<std::string> next(bool& quoted) {
    skipBlanksAndComments();
    if (at_ >= text_.size()) return std::nullopt;
    // Tells the caller a quoted "start", which is five keys, from the bare word that sets the
    // clock. An empty quoted string is still a token, not the end of the script.
    quoted = text_[at_] == '"';
    return quoted ? quotedString() : word();
  }
  std::string expectString(std::string_view what) {
    bool quoted = false;
    std::optional<std::string> token = next(quoted);
    if (!token || !quoted) fail("a quoted " + std::string(what));
    return *token;
  }
  std::string expectWord(std::string_view what) {
    bool quoted = false;
    std::optional<std::string> token = next(quoted);
    if (!token || quoted) fail(std::string(what));
    return *token;
  }
  [[noreturn]] void fail(const std::string& expected) const {
    throw ScriptError("line " + std::to_string(line()) + ": expected " + expected);
  }

 private:
  // Counts the newlines before the current position, which lies behind a token already read. For
  // two empty lines and then @60 that gives 1 + 2 = 3.
  int line() const {
    int n = 1;
    for (std::size_t i = 0; i < at_ && i < text_.size(); ++i) n += text_[i] == '\n';
    return n;
  }
  void skipBlanksAndComments() {
    while (at_ < text_.size()) {
      if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
        ++at_;
      } else if (text_[at_] == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }
  // A quote or # also ends a word, so @05"A" is two tokens without a blank between them. The word
  // cannot be empty, because next() has already ruled out those characters at its start.
  std::string word() {
    const std::size_t start = at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
           text_[at_] != '"' && text_[at_] != '#')
      ++at_;
    return std::string(text_.substr(start, at_ - start));
  }
  // Starts on the opening quote and steps over it. A line break inside the quotes is kept as part
  // of the string.
  std::string quotedString() {
    std::string out;
    ++at_;
    for (;;) {
      if (at_ >= text_.size()) fail("a closing quote");
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) fail("an escape");
      const char e = text_[at_++];
      switch (e) {
        case 'r':
          out += '\r';
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case '\\':
          out += '\\';
          break;
        case '"':
          out += '"';
          break;
        case 'x': {
          if (at_ + 2 > text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_])) ||
              !std::isxdigit(static_cast<unsigned char>(text_[at_ + 1])))
            fail("two hex digits after \\x");
          // Exactly two digits are taken, so \x1a5 is the byte 0x1a followed by the character 5.
          // The check above guarantees that stoi has a valid number.
          out += static_cast<char>(std::stoi(std::string(text_.substr(at_, 2)), nullptr, 16));
          at_ += 2;
          break;
        }
        default:
          fail("one of the escapes \\r \\n \\t \\\\ \\\" \\xHH");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The caller deals with ok before coming here. The last line needs no return after it, since
// fail() always throws.
FileStatus statusNamed(Reader& in, const std::string& name) {
  if (name == "not-found") return FileStatus::notFound;
  if (name == "too-large") return FileStatus::tooLarge;
  if (name == "disk-full") return FileStatus::diskFull;
  if (name == "write-protected") return FileStatus::writeProtected;
  if (name == "io-error") return FileStatus::ioError;
  in.fail("ok, not-found, too-large, disk-full, write-protected or io-error after write");
}

}  // namespace

GameScript parseGameScript(std::string_view text) {
  GameScript script;
  Reader in(text);
  bool quoted = false;
  while (std::optional<std::string> token = in.next(quoted)) {
    const std::string& t = *token;
    if (quoted) {
      for (char c : t)
        script.keys.push_back({ScriptKey::Kind::key, Key{static_cast<std::uint8_t>(c), 0}});
    } else if (t.size() == 3 && t[0] == '@' && std::isdigit(static_cast<unsigned char>(t[1])) &&
               std::isdigit(static_cast<unsigned char>(t[2])) && t[1] < '6') {
      script.clockSeconds.push_back((t[1] - '0') * 10 + (t[2] - '0'));
    } else if (t == "timeout") {
      script.keys.push_back({ScriptKey::Kind::timeout, {}});
    } else if (t == "break") {
      script.keys.push_back({ScriptKey::Kind::breakRequest, {}});
    } else if (t == "ext") {
      const std::string code = in.expectWord("a scan code after ext");
      // The length and digit tests come before stoi, so it cannot throw on a word that is no
      // number or is too long.
      if (code.empty() || code.size() > 3 ||
          code.find_first_not_of("0123456789") != std::string::npos || std::stoi(code) > 255)
        in.fail("a scan code 0 to 255 after ext");
      script.keys.push_back(
          {ScriptKey::Kind::key, Key{0, static_cast<std::uint8_t>(std::stoi(code))}});
    } else if (t == "start") {
      int h = 0, m = 0, s = 0;
      const std::string time = in.expectWord("a time HH:MM:SS after start");
      if (std::sscanf(time.c_str(), "%d:%d:%d", &h, &m, &s) != 3 || h < 0 || h > 23 || m < 0 ||
          m > 59 || s < 0 || s > 59)
        in.fail("a time HH:MM:SS after start");
      // 23:59:50 becomes (23 × 60 + 59) × 60 + 50 = 86390 seconds, or 86390000 ms.
      script.startMillis = ((h * 60LL + m) * 60 + s) * 1000;
    } else if (t == "file") {
      // The name is read in its own statement because the order in which arguments are evaluated
      // is not fixed, and the content has to be read second.
      std::string name = in.expectWord("a file name after file");
      script.files.emplace_back(std::move(name), in.expectString("file content"));
    } else if (t == "write") {
      const std::string outcome = in.expectWord("an outcome after write");
      FileWrite write;
      // A failure must name a folder and a reason, in that order; ok takes neither.
      if (outcome != "ok") {
        write.status = statusNamed(in, outcome);
        write.folder = in.expectString("folder after the write's outcome");
        write.reason = in.expectString("reason after the write's folder");
      }
      script.writes.push_back(std::move(write));
    } else {
      in.fail("keys in quotes, @SS, timeout, ext, break, start, file or write, not '" + t + "'");
    }
  }
  return script;
}

// Finds the first time after `from` whose seconds are the ones given, which the parser keeps
// within 0 to 59. From 10:17, 17 gives 11:17 and 5 gives 11:05. Equal seconds move on a full
// minute, so two readings never coincide.
std::int64_t nextClockReading(std::int64_t from, int seconds) {
  const std::int64_t minute = from / 60000 * 60000;
  std::int64_t next = minute + seconds * 1000LL;
  if (next <= from) next += 60000;
  return next % kDayMillis;
}

ScriptedPlatform::ScriptedPlatform(const GameScript& script)
    : keys_(script.keys.begin(), script.keys.end()),
      clock_(script.clockSeconds.begin(), script.clockSeconds.end()),
      writes_(script.writes.begin(), script.writes.end()),
      clockNow_(script.startMillis) {
  // The base class is named outright: a plain call would reach this class's own replaceFile and
  // use up the first scripted write outcome.
  for (const auto& [name, bytes] : script.files) HeadlessPlatform::replaceFile(name, bytes);
}

// The break leaves the queue before the throw; otherwise a game that catches it and looks for a
// key again would meet the same break forever.
void ScriptedPlatform::takeBreak() {
  if (keys_.empty() || keys_.front().kind != ScriptKey::Kind::breakRequest) return;
  keys_.pop_front();
  throw BreakRequest{};
}

std::optional<Key> ScriptedPlatform::pollKey() {
  takeBreak();
  // A timeout at the front counts as no key here and stays for a timed wait to use.
  if (keys_.empty() || keys_.front().kind != ScriptKey::Kind::key) return std::nullopt;
  const Key key = keys_.front().key;
  keys_.pop_front();
  return key;
}

Key ScriptedPlatform::waitKey() {
  waitForKey();
  // waitForKey returns just when a key is at the front, so the poll cannot come back empty.
  return *pollKey();
}

void ScriptedPlatform::waitForKey() {
  takeBreak();
  if (keys_.empty()) throw ScriptExhausted{};
  // No player could get past an endless wait with a timeout, so this is reported as a mistake in
  // the script rather than as its end.
  if (keys_.front().kind == ScriptKey::Kind::timeout)
    throw ScriptError("the game waits for a key, but the script has a timeout");
}

std::optional<Key> ScriptedPlatform::waitKeyFor(std::chrono::microseconds limit) {
  takeBreak();
  if (keys_.empty()) throw ScriptExhausted{};
  if (keys_.front().kind == ScriptKey::Kind::key) return pollKey();
  // Breaks and keys have been dealt with, so the entry dropped here is a timeout.
  keys_.pop_front();
  // The headless platform with no key waiting: the whole limit passes.
  return HeadlessPlatform::waitKeyFor(limit);
}

std::int64_t ScriptedPlatform::wallClockMillis() {
  if (clock_.empty()) throw ScriptExhausted{};
  // Time of day moves when it is read and not otherwise; the first reading counts from the
  // script's start time.
  clockNow_ = nextClockReading(clockNow_, clock_.front());
  clock_.pop_front();
  return clockNow_;
}

FileWrite ScriptedPlatform::replaceFile(std::string_view name, std::string_view bytes) {
  if (writes_.empty()) return HeadlessPlatform::replaceFile(name, bytes);
  FileWrite write = std::move(writes_.front());
  writes_.pop_front();
  if (write.status == FileStatus::ok) return HeadlessPlatform::replaceFile(name, bytes);
  // A scripted failure returns without storing anything, so the file keeps its old bytes.
  return write;
}

}  // namespace kl::test
