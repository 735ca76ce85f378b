// The replay file: what the recorder writes reads back as the same events,
// and bytes that are no replay are told apart in one line, never a crash.
#include "platform/replay/replay_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kl {
namespace {

using Kind = ReplayEvent::Kind;

// Count and status keep their defaults, so the round trip also checks that the reader leaves them
// alone for keys. With code 0 the key is told by its scan code: key(Kind::timedKey, 0, 72, 5) is a
// timed wait that took scan code 72 after 5 ms.
ReplayEvent key(Kind kind, std::uint8_t code, std::uint8_t scan = 0, std::int32_t delay = 0) {
  ReplayEvent e;
  e.kind = kind;
  e.key = Key{code, scan};
  e.delayMillis = delay;
  return e;
}

// The count means what the kind makes of it: how many polls in a row found no key, the
// milliseconds since midnight of a clock reading, or the number that goes with a break request.
ReplayEvent counted(Kind kind, std::int32_t count) {
  ReplayEvent e;
  e.kind = kind;
  e.count = count;
  return e;
}

// The texts of a file event are not held in it: the test hands them to the writer separately, and
// the reader keeps them in a table the event points into by index.
ReplayEvent file(Kind kind, FileStatus status) {
  ReplayEvent e;
  e.kind = kind;
  e.status = status;
  return e;
}

const std::string kHeader = replayHeader("1.0.0");

TEST(ReplayFormatTest, EveryEventReadsBackAsWritten) {
  struct Case {
    ReplayEvent event;
    ReplayText text;
    std::string written;
  };
  // A backslash brings the key's code as two hex digits, then two more for a scan code if there is
  // one: scan code 72 is hex 48, giving w\0048, and 'a' with scan code 30 gives p\611e. A zero
  // delay, a single empty poll and a break count of 0 are left unwritten. Texts follow the status
  // digit after commas; a failed write with empty texts still keeps both commas, r5,, while a
  // failed read has none.
  const std::vector<Case> cases = {
      {key(Kind::waitedKey, 'B', 0, 1530), {}, "kB+1530"},
      {key(Kind::polledKey, '7'), {}, "p7"},
      {key(Kind::waitedKey, '\r', 0, 20), {}, "k\\0d+20"},
      {key(Kind::waitedKey, ' '), {}, "k\\20"},
      // The escape and the texts' separator never stand for themselves.
      {key(Kind::polledKey, '\\'), {}, "p\\5c"},
      {key(Kind::polledKey, ','), {}, "p\\2c"},
      {key(Kind::polledKey, 0xff), {}, "p\\ff"},
      {key(Kind::timedKey, 0, 72, 5), {}, "w\\0048+5"},
      {key(Kind::polledKey, 'a', 30), {}, "p\\611e"},
      {counted(Kind::emptyPolls, 1), {}, "."},
      {counted(Kind::emptyPolls, 412), {}, ".412"},
      {counted(Kind::clock, 43'200'000), {}, "c43200000"},
      {counted(Kind::clock, 0), {}, "c0"},
      {counted(Kind::breakRequest, 0), {}, "b"},
      {counted(Kind::breakRequest, 3), {}, "b3"},
      {ReplayEvent{Kind::timedOut, {}, {}, 0, 0, 0, 0}, {}, "t"},
      {file(Kind::fileRead, FileStatus::ok),
       {"1,1850, 3\r\n\x1a", ""},
       "f0,1\\2c1850\\2c\\203\\0d\\0a\\1a"},
      {file(Kind::fileRead, FileStatus::ok), {}, "f0"},
      {file(Kind::fileRead, FileStatus::notFound), {}, "f1"},
      {file(Kind::fileWrite, FileStatus::ok), {}, "r0"},
      {file(Kind::fileWrite, FileStatus::diskFull),
       {"/home/a b", "no space left"},
       "r3,/home/a\\20b,no\\20space\\20left"},
      {file(Kind::fileWrite, FileStatus::ioError), {}, "r5,,"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendReplayEvent(out, c.event, c.text);
    EXPECT_EQ(out, c.written);
    // The line feed is needed: a last line without one is refused as cut off.
    const Replay replay = parseReplay(kHeader + out + "\n");
    ASSERT_EQ(replay.error, "") << c.written;
    // This has to stop the test, not just mark it failed, as events[0] is read next.
    ASSERT_EQ(replay.events.size(), 1u) << c.written;
    const ReplayEvent& e = replay.events[0];
    EXPECT_EQ(e.kind, c.event.kind) << c.written;
    EXPECT_EQ(e.key, c.event.key) << c.written;
    EXPECT_EQ(e.count, c.event.count) << c.written;
    EXPECT_EQ(e.delayMillis, c.event.delayMillis) << c.written;
    EXPECT_EQ(e.status, c.event.status) << c.written;
    EXPECT_EQ(e.line, 2) << c.written;
    if (e.kind == Kind::fileRead || e.kind == Kind::fileWrite) {
      EXPECT_EQ(replay.texts.at(e.text).bytes, c.text.bytes) << c.written;
      EXPECT_EQ(replay.texts.at(e.text).reason, c.text.reason) << c.written;
    }
  }
}

TEST(ReplayFormatTest, HeaderNamesProgramFormatAndGame) {
  EXPECT_EQ(kHeader, "kestralombardine replay 1 game 1.0.0\n");
  // Double and leading blanks, an empty line and a CR LF must all pass as mere separators.
  const Replay replay = parseReplay(kHeader + "c5 .3 . p1\n\n kA+9  t\r\n");
  ASSERT_EQ(replay.error, "");
  EXPECT_EQ(replay.format, 1);
  EXPECT_EQ(replay.gameVersion, "1.0.0");
  // Runs of empty polls that follow each other count as one.
  ASSERT_EQ(replay.events.size(), 5u);
  // .3 and the . after it merge into 3 + 1 = 4, which leaves five events of the six written.
  EXPECT_EQ(replay.events[1].count, 4);
  EXPECT_EQ(replay.events[3].line, 4);
  EXPECT_EQ(replay.events[4].kind, Kind::timedOut);
  // Line ends of CR LF throughout, as an editor may leave them.
  const Replay crlf = parseReplay("kestralombardine replay 1 game 1.0.0\r\nkA\r\n\r\nt\r\n");
  ASSERT_EQ(crlf.error, "");
  EXPECT_EQ(crlf.gameVersion, "1.0.0");
  ASSERT_EQ(crlf.events.size(), 2u);
  EXPECT_EQ(crlf.events[1].line, 4);
}

TEST(ReplayFormatTest, BadBytesAreToldInOneLine) {
  const std::string head = kHeader;
  struct Case {
    std::string bytes;
    std::string error;
  };
  // The first line is judged before the events, so format 2 is reported as newer although the bad
  // event zz follows. A key has to be spelt as the writer spells it: A plainly and not as \41, and
  // no scan code of 00 written out. Texts depend on the status: f1 takes none, r3 needs two.
  const std::vector<Case> cases = {
      {"", "empty: not a replay"},
      {std::string("\x7f"
                   "ELF\x02\x01",
                   6) +
           std::string(10, '\0'),
       "a binary file, not a replay"},
      {"NAM$.DAT 1,1850\n", "not a replay: it does not begin with 'kestralombardine replay '"},
      {"kestralombardine replay 2 game 9.0\nzz\n",
       "made by a newer version of the game: replay format 2, this one reads format 1"},
      {"kestralombardine replay 0 game 1\n",
       "line 1: damaged: no format number after "
       "'kestralombardine replay '"},
      {"kestralombardine replay 1\n", "line 1: damaged: no game version after the format"},
      {"kestralombardine replay 1 game 1 2\n", "line 1: damaged: no game version after the format"},
      {"kestralombardine rep", "truncated: the file ends in its first line"},
      {head + "kA\nc12", "truncated: line 3 is cut off"},
      {head + "kA\nz9\n", "line 3: damaged: 'z9' is no event"},
      {head + "k\n", "line 2: damaged: 'k' holds no key"},
      {head + "k\\41\n", "line 2: damaged: 'k\\41' holds no key"},
      {head + "k\\0d00\n", "line 2: damaged: 'k\\0d00' holds no key"},
      {head + "kA+\n", "line 2: damaged: 'kA+' has no time after its key"},
      {head + "kA+1234567890\n", "line 2: damaged: 'kA+1234567890' has no time after its key"},
      {head + ".0\n", "line 2: damaged: '.0' is no count of empty polls"},
      {head + "c-1\n", "line 2: damaged: 'c-1' is no clock reading (milliseconds since midnight)"},
      {head + "f9\n", "line 2: damaged: 'f9' is no file read"},
      {head + "f1,x\n", "line 2: damaged: 'f1,x' is no file read"},
      {head + "f0,\\zz\n", "line 2: damaged: 'f0,\\zz' is no file read"},
      {head + "r3,only-folder\n", "line 2: damaged: 'r3,only-folder' is no file write"},
      {head + "r0,x,y\n", "line 2: damaged: 'r0,x,y' is no file write"},
      {head + "tt\n", "line 2: damaged: 'tt' is no timed-out wait"},
      {head + "kA\n\xc3\xa9\n", "line 3: damaged: a byte no replay holds (\\xc3)"},
      {head + "kA\tkB\n", "line 2: damaged: a byte no replay holds (\\x09)"},
      // A CR is half of a CR LF, nothing else: a version or a blank of CR
      // would not read back as it was written.
      {"kestralombardine replay 1 game \r\r\nr0\n",
       "line 1: damaged: a byte no replay holds (\\x0d)"},
      {"kestralombardine replay 1 game 1.0\r2\nkA\n",
       "line 1: damaged: a byte no replay holds (\\x0d)"},
      {head + "kA\rkB\n", "line 2: damaged: a byte no replay holds (\\x0d)"},
      {head + "kA\n\r\r\n", "line 3: damaged: a byte no replay holds (\\x0d)"},
      {head + std::string(40, 'x') + "\n",
       "line 2: damaged: 'xxxxxxxxxxxxxxxxxxxxxxxx...' is no event"},
  };
  for (const Case& c : cases) {
    const Replay replay = parseReplay(c.bytes);
    EXPECT_EQ(replay.error, c.error) << c.bytes;
    EXPECT_EQ(replay.error.find('\n'), std::string::npos);
  }
  // The size takes in the header and the line end: 37 + 8388608 + 1 = 8388646. The first 33
  // characters of the message reach just past that number.
  const std::string huge = head + std::string(kReplayLimit, '.') + "\n";
  EXPECT_EQ(parseReplay(huge).error.substr(0, 33), "too large for a replay: 8388646 b");
}

}  // namespace
}  // namespace kl
