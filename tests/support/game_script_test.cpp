/*
 * Checks the script language and the platform that plays it. The parser tests compare the parsed
 * lists and the wording of errors; the platform tests build a ScriptedPlatform from a one-line
 * script and make the calls a game would make. The calls within a platform test depend on each
 * other, because a call may use up an entry of the script or leave it for the next one.
 */
#include "support/headless/game_script.h"

#include <gtest/gtest.h>

#include "core/control.h"

namespace kl::test {
namespace {

TEST(GameScriptTest, ReadsKeysClockTimeoutsFilesAndWrites) {
  const GameScript script = parseGameScript(
      "# a comment \"with a quote\"\n"
      "start 23:59:50\n"
      "file NAM$.DAT \"1,2\\r\\n\\x1a\"\n"
      "\"A\\r\\\"\\\\\" @05 timeout @59 ext 75 break # after\n"
      "write ok write disk-full \"/home/tai\" \"No space left on device\"\n");
  using Kind = ScriptKey::Kind;
  // Keys, timeouts and breaks share one queue in script order, one entry for each quoted
  // character. The clock readings written between them go to a list of their own, so @05 and @59
  // are missing here.
  const std::vector<ScriptKey> keys = {{Kind::key, {'A', 0}},   {Kind::key, {'\r', 0}},
                                       {Kind::key, {'"', 0}},   {Kind::key, {'\\', 0}},
                                       {Kind::timeout, {}},     {Kind::key, {0, 75}},
                                       {Kind::breakRequest, {}}};
  EXPECT_EQ(script.keys, keys);
  // The comments at the start and after break contain a quote and a word, and neither may produce
  // a token.
  EXPECT_EQ(script.clockSeconds, (std::vector<int>{5, 59}));
  EXPECT_EQ(script.startMillis, (23 * 3600 + 59 * 60 + 50) * 1000LL);
  ASSERT_EQ(script.files.size(), 1u);
  EXPECT_EQ(script.files[0].second, "1,2\r\n\x1a");
  ASSERT_EQ(script.writes.size(), 2u);
  EXPECT_EQ(script.writes[0].status, FileStatus::ok);
  EXPECT_EQ(script.writes[1].status, FileStatus::diskFull);
  EXPECT_EQ(script.writes[1].folder, "/home/tai");
  EXPECT_EQ(script.writes[1].reason, "No space left on device");
}

// The messages are searched for as parts of the error text, so the line number is checked just
// where a case spells it out. In the third line, @60 fails because the tens digit must be below 6;
// @7 fails for having one digit.
TEST(GameScriptTest, RefusesWhatItCannotRead) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"\"ab", "line 1: expected a closing quote"},
      {"\n\n@60", "line 3: expected keys in quotes"},
      {"@7", "expected keys in quotes"},
      {"start 25:00:00", "expected a time HH:MM:SS after start"},
      {"\"\\q\"", "expected one of the escapes"},
      {"\"\\x4\"", "expected two hex digits"},
      {"write full \"a\" \"b\"", "expected ok, not-found"},
      {"write disk-full \"a\"", "expected a quoted reason"},
      {"file NAM$.DAT", "expected a quoted file content"},
      {"ext 256", "expected a scan code 0 to 255 after ext"},
  };
  for (const auto& c : cases) {
    try {
      parseGameScript(c.text);
      ADD_FAILURE() << c.text;
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.text << ": " << e.what();
    }
  }
}

TEST(GameScriptTest, TheClockOnlyMovesOn) {
  constexpr std::int64_t kMinute = 60000;
  EXPECT_EQ(nextClockReading(10 * kMinute, 17), 10 * kMinute + 17000);
  // The same seconds again are a minute later, earlier ones in the next minute.
  EXPECT_EQ(nextClockReading(10 * kMinute + 17000, 17), 11 * kMinute + 17000);
  EXPECT_EQ(nextClockReading(10 * kMinute + 17000, 5), 11 * kMinute + 5000);
  // Past midnight the day starts again.
  EXPECT_EQ(nextClockReading(24 * 60 * kMinute - 1000, 30), 30000);
}

TEST(GameScriptTest, PlaysTimeoutsOnlyAtTimedWaits) {
  ScriptedPlatform platform(parseGameScript("timeout \"F\" timeout"));
  EXPECT_EQ(platform.waitKeyFor(std::chrono::milliseconds(250)), std::nullopt);
  // A timeout lets the full limit pass in virtual time, here 250 ms.
  EXPECT_EQ(platform.now(), std::chrono::milliseconds(250));
  EXPECT_EQ(platform.waitKeyFor(std::chrono::milliseconds(250)), (Key{'F', 0}));
  // A key that is not there is not polled, and a wait without a limit has
  // none to run out.
  EXPECT_EQ(platform.pollKey(), std::nullopt);
  // The refused wait leaves the second timeout in the queue, which is why the timed wait after it
  // can still use it up.
  EXPECT_THROW(platform.waitKey(), ScriptError);
  EXPECT_EQ(platform.waitKeyFor(std::chrono::milliseconds(1)), std::nullopt);
  EXPECT_THROW(platform.waitKey(), ScriptExhausted);
  // Clock readings run out separately from keys, and this script has none.
  EXPECT_THROW(platform.wallClockMillis(), ScriptExhausted);
}

TEST(GameScriptTest, BreaksWhereTheGameNextLooksForAKey) {
  ScriptedPlatform platform(parseGameScript("break \"Y\" break timeout"));
  // A break is used up as it is thrown, so the next wait already finds the Y. Polling, waiting and
  // timed waiting must all notice it.
  EXPECT_THROW(platform.pollKey(), BreakRequest);
  EXPECT_EQ(platform.waitKey(), (Key{'Y', 0}));
  EXPECT_THROW(platform.waitKeyFor(std::chrono::milliseconds(1)), BreakRequest);
  EXPECT_EQ(platform.waitKeyFor(std::chrono::milliseconds(1)), std::nullopt);
}

TEST(GameScriptTest, WritesFailAsScriptedAndSucceedOtherwise) {
  ScriptedPlatform platform(parseGameScript(
      "file NAM$.DAT \"old\" write write-protected \"/saves\" \"Permission denied\" write ok"));
  // Putting the starting file in place must not use up a scripted outcome, or the refusal below
  // would be spent before the first write.
  EXPECT_EQ(platform.readFile("NAM$.DAT", 100).bytes, "old");
  const FileWrite refused = platform.replaceFile("NAM$.DAT", "new");
  EXPECT_EQ(refused.status, FileStatus::writeProtected);
  EXPECT_EQ(refused.folder, "/saves");
  EXPECT_EQ(platform.readFile("NAM$.DAT", 100).bytes, "old");
  EXPECT_EQ(platform.replaceFile("NAM$.DAT", "new").status, FileStatus::ok);
  // Both scripted outcomes are spent by now, and a write without one succeeds.
  EXPECT_EQ(platform.replaceFile("NAM$.DAT", "newer").status, FileStatus::ok);
  EXPECT_EQ(platform.readFile("NAM$.DAT", 100).bytes, "newer");
  EXPECT_EQ(platform.writesLeft(), 0u);
}

}  // namespace
}  // namespace kl::test
