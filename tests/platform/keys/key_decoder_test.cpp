/*
 * Feeds byte strings to a KeyDecoder and compares the keys it appends with expected lists. Most
 * tests are tables run by expectCases, which decodes each entry with two fresh decoders, once
 * whole and once byte by byte, so a result that depends on how the bytes were split fails. The
 * timing tests drive feed, tick and deadline by hand, with times counted from t0, so no real clock
 * is read. The last test builds a random script and hands it to the shared invariant checker.
 */
#include "platform/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "key_decoder_invariants.h"

namespace kl {
namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;

const Clock::time_point t0 = Clock::time_point{} + 1h;

// A character key has scan 0 and an extended key, made by ext, has code 0. The decoder must never
// fill both, which validKey checks for random input.
Key ch(int code) {
  return Key{static_cast<std::uint8_t>(code), 0};
}
Key ext(std::uint8_t scanCode) {
  return Key{0, scanCode};
}

// One key per byte with the byte's value as its code, so it suits only text the decoder passes
// through unchanged. A byte such as \x7f, which decodes to 8, has to be written with ch.
std::vector<Key> chars(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(ch(static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// All bytes arrive at once, then the timeout runs out.
std::vector<Key> decodeAtOnce(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed(bytes, t0, keys);
  // A tick at exactly the timeout is enough, because the deadline itself counts as passed. Without
  // it a trailing Escape would still be held back and missing from the list.
  decoder.tick(t0 + KeyDecoder::kEscapeTimeout, keys);
  return keys;
}

// The same bytes, one feed call each, 1 ms apart.
std::vector<Key> decodeBytewise(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  auto now = t0;
  for (char c : bytes) {
    decoder.feed(std::string_view(&c, 1), now, keys);
    // Steps of 1 ms stay far below the 40 ms timeout, so no deadline passes between two bytes and
    // only the final tick can run one out.
    now += 1ms;
  }
  decoder.tick(now + KeyDecoder::kEscapeTimeout, keys);
  return keys;
}

struct Case {
  std::string bytes;
  std::vector<Key> keys;
};

void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // PrintToString escapes control bytes, so a failure names its table entry legibly.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(decodeAtOnce(c.bytes), c.keys);
    EXPECT_EQ(decodeBytewise(c.bytes), c.keys);
  }
}

// Backspace and DEL both give code 8, and a zero byte gives no key. That entry is built with
// std::string(1, '\0') because the literal "\0" would convert to an empty string and test nothing.
TEST(KeyDecoder, PlainBytes) {
  expectCases({
      {"\r", {ch(13)}},
      {"\n", {ch(10)}},
      {"\x7f", {ch(8)}},
      {"\b", {ch(8)}},
      {"\t", {ch(9)}},
      {"\x01\x1a\x1f", {ch(1), ch(26), ch(31)}},
      {std::string(1, '\0'), {}},
      {" aZ9~", chars(" aZ9~")},
      {"[O", chars("[O")},
  });
}

// An Escape that starts no sequence is given as 27, and what follows is decoded as if it stood
// alone. In \x1b\x1b[A the first Escape is a key and the second opens the sequence for Up.
TEST(KeyDecoder, EscapeAloneAndWithAKey) {
  expectCases({
      {"\x1b", {ch(27)}},
      {"\x1bx", {ch(27), ch('x')}},
      {"\x1b\x1b", {ch(27), ch(27)}},
      {"\x1b\x1b[A", {ch(27), ext(scan::kUp)}},
      {"\x1b\r", {ch(27), ch(13)}},
      {"\x1b\x7f", {ch(27), ch(8)}},
      {"\x1b\xc3\xa9", {ch(27), ch(130)}},
      // Escape then '[' or 'O' and nothing more reads as those two keys.
      {"\x1b[", {ch(27), ch('[')}},
      {"\x1bO", {ch(27), ch('O')}},
      {"\x1b[\r", {ch(27), ch('['), ch(13)}},
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  expectCases({
      {"\x1b[A\x1b[B\x1b[C\x1b[D",
       {ext(scan::kUp), ext(scan::kDown), ext(scan::kRight), ext(scan::kLeft)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD",
       {ext(scan::kUp), ext(scan::kDown), ext(scan::kRight), ext(scan::kLeft)}},
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", std::vector<Key>(4, ext(scan::kHome))},
      {"\x1b[F\x1bOF\x1b[4~\x1b[8~", std::vector<Key>(4, ext(scan::kEnd))},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {ext(scan::kInsert), ext(scan::kDelete), ext(scan::kPgUp), ext(scan::kPgDn)}},
      {"\x1b[Ax", {ext(scan::kUp), ch('x')}},
  });
}

// Modifiers 5 and 6 matter only on the End key, where they give kCtrlEnd. On other known keys the
// modifier is read and ignored, so \x1b[1;5A is plain Up. 59 + 4 is the fifth function key, the
// same one \x1b[15~ gives unmodified.
TEST(KeyDecoder, CtrlEndAndOtherModifiers) {
  expectCases({
      {"\x1b[1;5F\x1b[4;5~\x1b[8;5~\x1b[8^\x1bO5F\x1b[1;6F",
       std::vector<Key>(6, ext(scan::kCtrlEnd))},
      // Any other modifier on a known key gives the plain key.
      {"\x1b[1;2F\x1b[4;3~\x1b[8$\x1b[1;2~",
       std::vector<Key>(3, ext(scan::kEnd)) + std::vector<Key>{ext(scan::kHome)}},
      {"\x1b[1;5A\x1b[1;3D\x1bOa\x1b[b",
       {ext(scan::kUp), ext(scan::kLeft), ext(scan::kUp), ext(scan::kDown)}},
      {"\x1b[1;5H\x1b[7^\x1b[3;5~", {ext(scan::kHome), ext(scan::kHome), ext(scan::kDelete)}},
      {"\x1b[1;5P\x1b[15;2~", {ext(scan::kF1), ext(59 + 4)}},
  });
}

TEST(KeyDecoder, FunctionKeys) {
  std::vector<Key> f1to4;
  std::vector<Key> f1to5;
  std::vector<Key> f6to10;
  for (int i = 0; i < 5; ++i) f1to5.push_back(ext(static_cast<std::uint8_t>(scan::kF1 + i)));
  for (int i = 5; i < 10; ++i) f6to10.push_back(ext(static_cast<std::uint8_t>(scan::kF1 + i)));
  // The \x1bOP to \x1bOS form has only four keys, so its list is the five without the last.
  f1to4.assign(f1to5.begin(), f1to5.end() - 1);
  // The lists above count up from kF1, which is right only while the ten scan codes are
  // consecutive.
  EXPECT_EQ(scan::kF1 + 9, scan::kF10);
  expectCases({
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", f1to4},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", f1to5},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", f1to5},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", f6to10},
  });
}

// The x after a sequence shows where swallowing stops: a sequence ended too early would leak its
// parameters as characters, and one ended too late would eat the x.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  expectCases({
      {"\x1b[23~\x1b[24~x", chars("x")},            // F11, F12
      {"\x1b[I\x1b[Ox", chars("x")},                // focus in, out
      {"\x1b[<0;12;5Mx\x1b[<0;12;5m", chars("x")},  // SGR mouse
      {"\x1b[M !!x", chars("x")},                   // X10 mouse with its three raw bytes
      {"\x1b[?1;2cx", chars("x")},                  // device attributes reply
      {"\x1b[200~hi\x1b[201~", chars("hi")},        // bracketed paste markers
      {"\x1b[16~\x1b[9~\x1b[Z\x1b[[Z\x1bOzx", chars("x")},
      {"\x1b[1;5;7A\x1b[2;5A\x1b[5;5;5~\x1b[27;5;13~x", chars("x")},
      {"\x1bOM\x1bOp\x1bOy", {ch(13), ch('0'), ch('9')}},  // keypad in application mode
  });
}

// A byte that cannot continue a sequence drops what was collected and is then decoded itself, so
// \x1b[1\r still gives Enter. With the hundred digits the rest is discarded up to the final byte:
// '~' or 'A' ends it without a key, while \r breaks out and counts.
TEST(KeyDecoder, MalformedAndOverlongSequencesAreDropped) {
  const std::string longBody(100, '1');
  expectCases({
      {"\x1b[1\r", {ch(13)}},
      {"\x1b[1;\x1b[A", {ext(scan::kUp)}},
      {"\x1b[[\x01", {ch(1)}},
      {"\x1b[12\xc3\xa9", {ch(130)}},
      {"\x1b[" + longBody + "~x", chars("x")},
      {"\x1b[" + longBody + "\ry", {ch(13), ch('y')}},
      {"\x1b[" + longBody + "A", {}},
      {"\x1b[1;", {}},  // cut short by the timeout
  });
}

// Bad bytes give no key but must not cost the valid byte after them. Some literals are split
// before the "a" because a hex escape takes every hex digit that follows, and "\xbfa" would be one
// escape.
TEST(KeyDecoder, Utf8) {
  expectCases({
      {"\xc3\xa9", {ch(130)}},      // é
      {"\xe2\x96\x91", {ch(176)}},  // ░
      {"\xe2\x98\xba", {ch(1)}},    // ☺
      {"\xe2\x82\xac", {}},         // € has no code
      {"\xf0\x9f\x98\x80", {}},     // nor has an emoji
      {"\xc3\xa9\xe2\x82\xac\xc3\xa9", {ch(130), ch(130)}},
      {"\x80\xbf"
       "a",
       chars("a")},  // stray continuation bytes
      {"\xf8\xff\xfe\xf5"
       "a",
       chars("a")},  // impossible lead bytes
      {"\xc0\xa9\xe0\x80\xa9\xf0\x80\x80\x80"
       "a",
       chars("a")},  // overlong forms
      {"\xed\xa0\x80\xf4\x90\x80\x80"
       "a",
       chars("a")},  // surrogate, past U+10FFFF
      {"\xc3"
       "a",
       chars("a")},  // truncated, then interrupted
      {"\xe2\x96\x1b[A", {ext(scan::kUp)}},
      {"\xc3\xc3\xa9", {ch(130)}},  // a new lead byte starts over
      {"\xc3", {}},                 // truncated until the timeout
  });
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  decoder.feed("\x1b", t0, keys);
  EXPECT_EQ(decoder.deadline(), t0 + 40ms);
  decoder.tick(t0 + 39ms, keys);
  EXPECT_TRUE(keys.empty());
  decoder.feed("", t0 + 39ms, keys);  // no bytes: the deadline stays
  EXPECT_EQ(decoder.deadline(), t0 + 40ms);
  decoder.tick(t0 + 40ms, keys);
  EXPECT_EQ(keys, std::vector<Key>{ch(27)});
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  // A key is given once: ticking again after the Escape came out adds nothing.
  decoder.tick(t0 + 100ms, keys);
  EXPECT_EQ(keys, std::vector<Key>{ch(27)});
}

TEST(KeyDecoder, SequenceSplitAcrossCallsWithShortGaps) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  // Each gap is under the timeout even though the whole takes longer.
  decoder.feed("\x1b", t0, keys);
  decoder.tick(t0 + 30ms, keys);
  decoder.feed("[", t0 + 30ms, keys);
  // The deadline restarts with each byte: 30 ms + 40 ms = 70 ms. Counted from the first byte it
  // would be 40 ms, and the tick at 60 ms would break the sequence into separate keys.
  EXPECT_EQ(decoder.deadline(), t0 + 70ms);
  decoder.tick(t0 + 60ms, keys);
  decoder.feed("A", t0 + 60ms, keys);
  EXPECT_EQ(keys, std::vector<Key>{ext(scan::kUp)});
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

TEST(KeyDecoder, BytesAfterAMissedDeadlineFollowTheEscape) {
  // The caller did not tick in time: the Escape was still alone.
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed("\x1b", t0, keys);
  // feed has to compare its own time with the deadline before it takes the new bytes. At exactly
  // 40 ms the Escape is already due; joined to "[A" it would wrongly become Up.
  decoder.feed("[A", t0 + 40ms, keys);
  EXPECT_EQ(keys, (std::vector<Key>{ch(27), ch('['), ch('A')}));
}

TEST(KeyDecoder, TruncatedUtf8IsDroppedAtTheTimeout) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed("\xe2\x96", t0, keys);
  EXPECT_EQ(decoder.deadline(), t0 + 40ms);
  decoder.tick(t0 + 40ms, keys);
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  // Within the timeout \xe2\x96\x91 would give 176. Once the first two bytes are dropped, \x91
  // must not complete them.
  decoder.feed("\x91z", t0 + 41ms, keys);  // the rest is now a stray byte
  EXPECT_EQ(keys, chars("z"));
}

TEST(KeyDecoder, RandomBytesKeepTheInvariants) {
  // Bytes drawn mostly from those that make up sequences and UTF-8, so that
  // partial, broken and overlong forms are common.
  const std::string alphabet = "\x1b\x1b\x1b[[[OOO0123456789;;~~^$@<?MAHFPZa \r\x7f";
  std::mt19937 random(20240611);
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < 200'000) {
    // Of 64 picks, one gives an overlong body of 20 to 59 digits, 15 give any byte, 16 a byte from
    // 0x80 to 0xf7 and 32 a character of the alphabet, where repeated characters come up more
    // often.
    const auto pick = random() % 64;
    if (pick == 0) {
      bytes.insert(bytes.end(), {0x1b, '['});
      bytes.insert(bytes.end(), 20 + random() % 40, '1');
    } else if (pick < 16) {
      bytes.push_back(static_cast<std::uint8_t>(random()));
    } else if (pick < 32) {
      bytes.push_back(static_cast<std::uint8_t>(0x80 + random() % 0x78));
    } else {
      bytes.push_back(static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]));
    }
  }
  // Cut into steps of random size and timing.
  std::vector<std::uint8_t> script;
  // Builds the format run() reads: a control byte, then as many bytes as its low four bits say.
  // 0x35 means five bytes, 15 ms after the last step. Low bits of 0 add no bytes and become a
  // tick, and high bits of 8 or more wait at least 40 ms, so timeouts occur too.
  for (std::size_t at = 0; at < bytes.size();) {
    const auto control = static_cast<std::uint8_t>(random());
    const std::size_t length = std::min<std::size_t>(control & 15u, bytes.size() - at);
    script.push_back(control);
    script.insert(script.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  EXPECT_EQ(key_decoder_invariants::run(script), "");
}

}  // namespace
}  // namespace kl
