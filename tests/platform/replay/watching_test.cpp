// Watching a replay: the player's pace kept (less what the game's own pauses
// took), divided by the speed, and steered by the watcher's keys.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/control.h"
#include "core/grid.h"
#include "platform/replay/replaying_platform.h"
#include "platform/replay/watching_platform.h"
#include "support/counting_screen.h"
#include "support/headless/headless_platform.h"

namespace kl {
namespace {

using namespace std::chrono_literals;

Replay replayOf(const std::string& events) {
  Replay replay = parseReplay(replayHeader("1.0.0") + events + "\n");
  EXPECT_EQ(replay.error, "");
  return replay;
}

TEST(ReplayPaceTest, KeysComeAtTheirRecordedTimeLessThePausesBetween) {
  HeadlessPlatform screen;
  ReplayingPlatform replay(replayOf("kA+3000 t kB+500 c100"), &screen);
  replay.sleep(1s);
  EXPECT_EQ(replay.waitKey(), (Key{'A', 0}));
  EXPECT_EQ(screen.now(), 3s);
  // A timed wait that ran out takes its whole limit.
  EXPECT_EQ(replay.waitKeyFor(2s), std::nullopt);
  EXPECT_EQ(screen.now(), 5s);
  // A tone longer than the player took (it sounds on as the game goes on):
  // the key comes at once.
  replay.tone(440, 800ms);
  EXPECT_EQ(replay.waitKey(), (Key{'B', 0}));
  EXPECT_EQ(screen.now(), 5s);
  EXPECT_EQ(replay.wallClockMillis(), 100);
  EXPECT_TRUE(replay.finished());
  EXPECT_THROW(replay.waitKey(), ReplayEnded);
}

TEST(ReplayPaceTest, ABreakComesAtTheCallItBrokeOff) {
  ReplayingPlatform replay(replayOf("b2 kA"));
  replay.sleep(1s);
  replay.waitForKey();
  EXPECT_THROW(replay.tone(440, 1s), BreakRequest);
  EXPECT_EQ(replay.waitKey(), (Key{'A', 0}));
  // An input asked for before the break is due parts from the replay.
  ReplayingPlatform early(replayOf("b1 kA"));
  EXPECT_THROW(early.waitKey(), ReplayDivergence);
}

TEST(WatchingTest, TheWatcherSteersThePace) {
  struct Case {
    const char* what;
    double speed;
    std::string keys;
    std::chrono::microseconds waited;  // for a recorded 4 s
    double speedAfter;
  };
  const Case cases[] = {
      {"at the recorded pace", 1, "", 4s, 1},     {"twice as fast", 2, "", 2s, 2},
      {"as fast as can be", 0, "", 0s, 0},        {"+ at once doubles it", 2, "+", 1s, 4},
      {"- at once halves it", 2, "-", 4s, 1},     {"- from the fastest", 0, "-", 62500us, 64},
      {"+ past the fastest", 64, "+", 0s, 0},     {"space pauses, space goes on", 2, "  ", 2s, 2},
      {"other keys do nothing", 1, "x\r", 4s, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessPlatform screen;
    screen.type(c.keys);
    WatchingPlatform watching(screen, c.speed,
                              [&] { return std::chrono::steady_clock::time_point(screen.now()); });
    watching.sleep(4s);
    EXPECT_EQ(screen.now(), c.waited);
    EXPECT_EQ(watching.speed(), c.speedAfter);
    EXPECT_FALSE(watching.paused());
  }
  HeadlessPlatform screen;
  screen.type("q");
  WatchingPlatform watching(screen, 1);
  EXPECT_THROW(watching.sleep(1s), WatchEnded);
}

using test::CountingScreen;

// Waits of nothing in a row (as fast as can be, or a paste) reach the screen
// once a frame, with the grid as it is by then; a wait that lasts, at once.
TEST(WatchingTest, WaitsOfNothingReachTheScreenOnceAFrame) {
  std::chrono::steady_clock::time_point now{};
  const auto clock = [&] { return now; };
  Grid grid;
  CountingScreen fast;
  WatchingPlatform watching(fast, 0, clock);
  for (int i = 0; i < 1000; ++i) {
    watching.show(grid);
    watching.sleep(1s);
  }
  EXPECT_EQ(fast.shows, 1);
  EXPECT_EQ(fast.waits, 1);
  // The watcher's q is seen at the next frame.
  fast.type("q");
  watching.show(grid);
  watching.sleep(1s);
  now += 17ms;
  EXPECT_THROW(watching.sleep(1s), WatchEnded);
  EXPECT_EQ(fast.shows, 2);
  CountingScreen paced;
  WatchingPlatform slow(paced, 1, clock);
  slow.show(grid);
  slow.sleep(0s);
  slow.show(grid);
  slow.sleep(0s);
  EXPECT_EQ(paced.shows, 1);
  slow.show(grid);
  slow.sleep(10ms);
  EXPECT_EQ(paced.shows, 2);
  // The end's wait for a key shows the last grid first; an end that waits
  // for nothing shows it when told to.
  slow.show(grid);
  paced.type("x");
  slow.waitKey();
  EXPECT_EQ(paced.shows, 3);
  slow.show(grid);
  slow.showLast();
  slow.showLast();
  EXPECT_EQ(paced.shows, 4);
}

// A terminal whose waits are broken off by Ctrl+C once its typed keys are
// taken.
class BreakingScreen final : public HeadlessPlatform {
 public:
  Key waitKey() override {
    if (keysLeft() == 0) throw BreakRequest{};
    return HeadlessPlatform::waitKey();
  }
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override {
    if (keysLeft() == 0) throw BreakRequest{};
    return HeadlessPlatform::waitKeyFor(limit);
  }
  void tone(float, std::chrono::microseconds) override { throw BreakRequest{}; }
};

TEST(WatchingTest, CtrlCEndsTheWatchingNotTheRecordedGame) {
  // Whether the call ended the watching as broken off by the watcher.
  const auto endsBroken = [](auto call) {
    try {
      call();
    } catch (const WatchEnded& ended) {
      return ended.broken;
    } catch (const BreakRequest&) {
    }
    return false;
  };
  BreakingScreen screen;
  WatchingPlatform watching(screen, 1);
  EXPECT_TRUE(endsBroken([&] { watching.sleep(1s); })) << "at the recorded pace";
  EXPECT_TRUE(endsBroken([&] { watching.tone(440, 1s); })) << "in a tone";
  EXPECT_TRUE(endsBroken([&] { watching.waitKeyFor(5s); })) << "after the recording's end";
  BreakingScreen pausing;
  pausing.type(" ");
  WatchingPlatform paused(pausing, 1);
  EXPECT_TRUE(endsBroken([&] { paused.sleep(1s); })) << "paused";
  // q is no break, and the replay's own break still reaches the game.
  HeadlessPlatform quitting;
  quitting.type("q");
  WatchingPlatform steered(quitting, 1);
  EXPECT_FALSE(endsBroken([&] { steered.sleep(1s); }));
  HeadlessPlatform quiet;
  WatchingPlatform shown(quiet, 1);
  ReplayingPlatform replay(replayOf("b kA"), &shown);
  EXPECT_THROW(replay.sleep(0s), BreakRequest);
}

TEST(WatchingTest, TonesSoundOnlyAtTheRecordedPace) {
  for (const double speed : {1.0, 2.0}) {
    HeadlessPlatform screen;
    WatchingPlatform watching(screen, speed,
                              [&] { return std::chrono::steady_clock::time_point(screen.now()); });
    watching.tone(1000, 1s);
    EXPECT_EQ(screen.tones().size(), speed == 1 ? 1u : 0u);
    if (speed != 1) {
      EXPECT_EQ(screen.now(), 500ms);
    }
  }
}

}  // namespace
}  // namespace kl
