// Games recorded on the headless backend play back to the same screen, end
// the same way, and say where a replay and the game part.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/control.h"
#include "flow/program.h"
#include "platform/replay/recording_platform.h"
#include "programs/verify.h"
#include "support/child_check.h"
#include "support/full_disk.h"
#include "support/headless/headless_platform.h"
#include "support/random_keys.h"
#include "support/save_file.h"
#include "support/screen_text.h"

namespace kl::test {
namespace {

// Keeps each append apart, to look at the replay as a kill would leave it.
class CountingSink final : public ReplaySink {
 public:
  // Always succeeds. The offset noted after the append lets a test cut the bytes where a kill
  // between two writes would.
  bool append(std::string_view bytes) override {
    bytes_ += bytes;
    ends.push_back(bytes_.size());
    return true;
  }
  const std::string& bytes() const { return bytes_; }
  std::vector<std::size_t> ends;

 private:
  std::string bytes_;
};

// The headless backend with a disk that fails the first save, and a Ctrl+C
// that may come at a chosen pause or tone.
class TestPlatform : public HeadlessPlatform {
 public:
  bool failFirstSave = false;
  // The tally is raised before it is compared, so counting starts at 1, and 0 never matches and
  // means no break. The tone setting works the same way.
  int breakAtSleep = 0;  // 1: the first
  int breakAtTone = 0;
  // Both kinds of wait add to it before calling on, so a wait that ends in an exception counts
  // too. It bounds the number of writes a recording may make.
  int keyWaits = 0;

  FileWrite replaceFile(std::string_view name, std::string_view bytes) override {
    // The exchange clears the flag as it reads it, so only the first save fails and a retry
    // reaches the headless disk.
    if (std::exchange(failFirstSave, false))
      return {FileStatus::diskFull, "/home/tai/games", "no space left on device"};
    return HeadlessPlatform::replaceFile(name, bytes);
  }
  void sleep(std::chrono::microseconds duration) override {
    // Thrown instead of pausing, and only once, since the tally then moves past the chosen number.
    if (++sleeps_ == breakAtSleep) throw BreakRequest{};
    HeadlessPlatform::sleep(duration);
  }
  void tone(float hertz, std::chrono::microseconds duration) override {
    if (++tones_ == breakAtTone) throw BreakRequest{};
    HeadlessPlatform::tone(hertz, duration);
  }
  Key waitKey() override {
    ++keyWaits;
    return HeadlessPlatform::waitKey();
  }
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override {
    ++keyWaits;
    return HeadlessPlatform::waitKeyFor(limit);
  }

 private:
  int sleeps_ = 0;
  int tones_ = 0;
};

struct Recorded {
  std::string bytes;
  std::vector<std::size_t> ends;
  Grid screen;
  int status = -1;  // -1: the keys ran out
  int keyWaits = 0;
};

// The constructor lets a case be a short brace list with trailing settings left out; {keys, "",
// false, 0, 2} breaks at the second tone.
struct Play {
  Play(std::string typed, std::string save = {}, bool failSave = false, int sleep = 0, int tone = 0)
      : keys(std::move(typed)),
        saveFile(std::move(save)),
        failFirstSave(failSave),
        breakAtSleep(sleep),
        breakAtTone(tone) {}
  std::string keys;
  std::string saveFile;
  bool failFirstSave;
  int breakAtSleep;
  int breakAtTone;
};

// Plays the keys through a recorder on the headless backend and keeps both the replay and the
// screen the game ended on, for the verifier to be measured against. The extra step runs after the
// keys are typed and before the game starts, so it can add keys or set the clock.
Recorded record(const Play& play, const std::function<void(TestPlatform&)>& more = {}) {
  TestPlatform headless;
  headless.keepRecords(false);
  headless.failFirstSave = play.failFirstSave;
  headless.breakAtSleep = play.breakAtSleep;
  headless.breakAtTone = play.breakAtTone;
  if (!play.saveFile.empty()) writeSaveFile(headless, play.saveFile);
  headless.type(play.keys);
  if (more) more(headless);
  CountingSink sink;
  // Each look at the time a quarter of a second on.
  auto now = std::chrono::steady_clock::time_point{};
  Recorded out;
  {
    // This clock moves on 250 ms at each look, so delays do not depend on the machine's speed; it
    // is where the +250 in the divergence test comes from.
    RecordingPlatform recorder(headless, sink, "",
                               [&] { return now += std::chrono::milliseconds(250); });
    Console con(recorder);
    // Running out of typed keys is an ordinary end here: the status stays -1 and what was recorded
    // up to then is kept.
    try {
      out.status = runProgram(con);
    } catch (const ScriptExhausted&) {
    }
    // Has to come before the sink is read, as the recorder makes its last write at the end. The
    // screen is copied while the console still exists.
    recorder.finish();
    out.screen = con.grid();
    EXPECT_EQ(recorder.problem(), "");
  }
  out.bytes = sink.bytes();
  out.ends = sink.ends;
  out.keyWaits = headless.keyWaits;
  return out;
}

std::string screenText(const Grid& grid) {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += rowText(grid, r) + "\n";
  return out;
}

// Name, instructions, resume.
const std::string kNewGame = "\rTAI\rN\rN\r";
const std::string kResume = "\rTAI\rN\rY\r";

TEST(ReplayPlayTest, GamesEndAsRecordedOnTheSameScreen) {
  struct Case {
    const char* what;
    Play play;
    std::string line;
  };
  // Net worth is cash plus bank less debt: 400 + 0 - 5500 = -5100, and once the purchase has
  // brought cash down to 200, 200 - 5500 = -5300.
  const std::vector<Case> cases = {
      {"quit at the first question",
       {kNewGame + "8N"},
       "quit in 2-1850: cash 400, bank 0, debt 5500, net worth -5100"},
      {"saved after a failed save",
       {kNewGame + "8Y" + "8Y", "", true},
       "saved in 2-1850: cash 400, bank 0, debt 5500, net worth -5100"},
      {"retired, resumed rich, not playing again",
       {kResume + "Y\rN\r", kRichInHongKong},
       "retired in 4-1851: cash 2000000, bank 0, debt 0, net worth 2000000"},
      {"retired, then quit the next game",
       {kResume + "Y\rY\r" + kNewGame + "8N", kRichInHongKong},
       "quit in 2-1850: cash 400, bank 0, debt 5500, net worth -5100"},
      {"cut short before the main screen", {"\rTAI\r"}, "cut short before the first month"},
      {"Ctrl+C in a pause",
       {kNewGame + "BO10\rQ8N", "", false, 1},
       "quit (Ctrl+C) before the first month"},
      {"Ctrl+C in a tone",
       {kNewGame + "BO10\rQ8N", "", false, 0, 2},
       "quit (Ctrl+C) in 2-1850: cash 400, bank 0, debt 5500, net worth -5100"},
      {"cut short",
       {kNewGame + "B"},
       "cut short in 2-1850: cash 400, bank 0, debt 5500, net worth -5100"},
      // Refused keys leave the screen as it was; the cash they follow counts.
      {"cut short after buying and refused keys",
       {kNewGame + "NNNBG2\rXZ"},
       "cut short in 2-1850: cash 200, bank 0, debt 5500, net worth -5300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Recorded game = record(c.play);
    // Only the bytes are handed over. The save file, the failed save and the break are not set up
    // again, so they have to come out of the recorded events.
    const VerifyResult result = verifyReplay(game.bytes);
    EXPECT_EQ(result.status, 0) << result.line;
    EXPECT_EQ(result.line, c.line);
    EXPECT_EQ(screenText(result.screen), screenText(game.screen));
    EXPECT_EQ(result.screen.cursorRow, game.screen.cursorRow);
    EXPECT_EQ(result.screen.cursorCol, game.screen.cursorCol);
    // The comparison by text gives a readable difference; this one also takes in whatever a cell
    // holds besides its character.
    EXPECT_TRUE(result.screen.cells == game.screen.cells);
  }
}

TEST(ReplayPlayTest, RetirementsAreGivenWithTheirFortune) {
  const Recorded game = record({kResume + "Y\rY\r" + kNewGame + "8N", kRichInHongKong});
  const VerifyResult result = verifyReplay(game.bytes);
  // The last game was quit, so it has no retirement to report, yet the one before it stays in the
  // list.
  EXPECT_FALSE(result.retirement);
  ASSERT_EQ(result.retirements.size(), 1u);
  EXPECT_EQ(result.retirements[0], (Retirement{"TAI", 4, 1851, 2000000}));
}

TEST(ReplayPlayTest, RandomPlayReplaysToTheSameScreen) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> second(0, 59);
  int months = 0;
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE(run);
    const Recorded game = record({kNewGame}, [&](TestPlatform& p) {
      typeRandomKeys(p, rng, 1500, 1);
      p.setClock(10, second(rng), second(rng), second(rng) * 16);
      p.queueClockSeconds({second(rng), second(rng), second(rng), second(rng)});
    });
    const VerifyResult result = verifyReplay(game.bytes);
    ASSERT_EQ(result.status, 0) << result.line;
    EXPECT_TRUE(result.screen.cells == game.screen.cells) << screenText(result.screen) << "\n"
                                                          << screenText(game.screen);
    // Clock readings are written with a c, so counting that letter gives a rough measure of how
    // much play was recorded.
    months += static_cast<int>(std::count(game.bytes.begin(), game.bytes.end(), 'c'));
  }
  // Guards against runs that stall early and would then agree without proving much.
  EXPECT_GT(months, 100);
}

TEST(ReplayPlayTest, EveryWriteLeavesAReplayGoodUpToThere) {
  const Recorded game = record({kNewGame + "BO10\rQ8N"});
  // One write for the first line, one after each wait for a key, one at the end.
  EXPECT_LE(game.ends.size(), static_cast<std::size_t>(game.keyWaits) + 2);
  EXPECT_GT(game.ends.size(), 3u);
  for (const std::size_t end : game.ends) {
    // A cut at a noted end leaves whole lines; a cut just before a line feed would be refused as
    // truncated.
    const VerifyResult result = verifyReplay(std::string_view(game.bytes).substr(0, end));
    EXPECT_EQ(result.status, 0) << result.line;
    // Only the full replay holds the quit, so a shorter one has to end as cut short.
    if (end < game.bytes.size()) {
      EXPECT_EQ(result.line.substr(0, 9), "cut short");
    }
  }
}

TEST(ReplayPlayTest, DivergenceNamesTheFirstEventTheGameDidNotAskFor) {
  const Recorded game = record({kNewGame + "8N"});
  struct Case {
    std::string from, to, line;
  };
  // The header, then the title's key.
  const std::vector<Case> cases = {
      {"\np\\0d", "\nc100 p\\0d",
       "line 2: the game polls the keyboard, but the replay's next event is a clock reading of "
       "100"},
      {"\np\\0d+250", "\nt",
       "line 2: the game polls the keyboard, but the replay's next event is a timed wait that ran "
       "out"},
      {"kN+250\n", "kN+250\nkQ\n",
       "line 4: the game has ended, but the replay's next event is a wait that took the key 'Q'"},
  };
  for (const Case& c : cases) {
    std::string edited = game.bytes;
    const std::size_t at = edited.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from << "\n" << edited;
    edited.replace(at, c.from.size(), c.to);
    const VerifyResult result = verifyReplay(edited);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.line, c.line) << edited;
  }
  // Without its last line feed the file is refused by the reader, status 1, where a divergence
  // found in play gives 3.
  const VerifyResult damaged = verifyReplay(game.bytes.substr(0, game.bytes.size() - 1));
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.line.substr(0, 10), "truncated:");
}

TEST(ReplayPlayTest, AFailingSinkLeavesTheGameAlone) {
  class FullSink final : public ReplaySink {
   public:
    bool append(std::string_view) override { return ++appends < 3; }
    std::string problem() const override { return "No space left on device"; }
    int appends = 0;
  } sink;
  // The same keys are played with and without a recorder, so a recorder that disturbs the game
  // shows as a different screen.
  HeadlessPlatform plain, recorded;
  for (HeadlessPlatform* p : {&plain, &recorded}) p->type(kNewGame + "BO10\rQ8N");
  Console plainCon(plain);
  EXPECT_EQ(runProgram(plainCon), 0);
  RecordingPlatform recorder(recorded, sink);
  Console con(recorder);
  EXPECT_EQ(runProgram(con), 0);
  EXPECT_TRUE(con.grid().cells == plainCon.grid().cells);
  EXPECT_EQ(recorder.problem(), "No space left on device");
  // Two appends succeed and the third fails; a count of exactly 3 shows that the recorder does not
  // try the sink again after a failure.
  EXPECT_EQ(sink.appends, 3);
}

TEST(ReplayPlayTest, AFullDiskKeepsTheReplayWholeUpToItsLastWrite) {
  HeadlessPlatform platform;  // for its folder
  const std::string path = platform.filePath("full.replay");
  EXPECT_TRUE(holdsOnAFullDisk([&] {
    FileSink sink(path);
    // The disk holds 16 bytes: the second append fits only in part.
    const bool kept = sink.append("kestralombardi\n");
    // The first append took 15 of the 16 bytes, so only 1 of these 9 fits. The file must still
    // hold the first append alone, which means the part written has to be taken back.
    const bool cut = sink.append("p1 p2 p3\n");
    // A single byte would fit in the space left, yet it must be refused: after a failure the sink
    // takes nothing more.
    const bool after = sink.append("\n");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return kept && !cut && !after && bytes == "kestralombardi\n" && !sink.problem().empty();
  }));
  // A path that cannot be opened does not throw; append and problem tell of it.
  FileSink nowhere(platform.filePath("no/such/folder"));
  EXPECT_FALSE(nowhere.append("x"));
  EXPECT_EQ(nowhere.problem(), "No such file or directory");
}

// --record naming a pipe: one that nobody reads is refused at once rather
// than holding the game, and one that is read gets the replay.
TEST(ReplayPlayTest, APipeIsRecordedIntoOnlyWhileSomeoneReadsIt) {
  HeadlessPlatform platform;  // for its folder
  const std::string pipe = platform.filePath("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opening a pipe to write normally waits for a reader. The alarm ends the child after 5 seconds,
  // so an open that blocks fails the check and does not hang the tests.
  EXPECT_TRUE(holdsInAChild([] { return ::alarm(5) == 0; },
                            [&] {
                              FileSink sink(pipe);
                              return !sink.append("x\n") && !sink.problem().empty();
                            }))
      << "opening an unread pipe held the recorder";
  // With O_NONBLOCK the reading end opens at once though nobody writes yet. It has to stay open
  // until the read below, or the sink would again face an unread pipe.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    FileSink sink(pipe);
    EXPECT_TRUE(sink.append("kestralombardine\n")) << sink.problem();
  }
  // Zeroed so that the 17 bytes read, 16 letters and a line feed, are followed by the null that
  // the string comparison needs.
  char bytes[32] = {};
  EXPECT_EQ(::read(reader, bytes, sizeof bytes), 17);
  EXPECT_STREQ(bytes, "kestralombardine\n");
  ::close(reader);
}

}  // namespace
}  // namespace kl::test
