// The store on SQLite and on PostgreSQL: the same tests on both.
#include "server/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "store_fixture.h"

namespace kl::server {
namespace {

using testing::Backend;
using testing::StoreTest;

// Worth sets the place among the richest and months the place among the fastest; cash and net
// worth are equal, and the date is the same for each game.
Game retired(float worth, int months, std::string name = "TAI") {
  Game game;
  game.name = std::move(name);
  game.ending = "retired";
  game.month = 3;
  game.year = 1851;
  game.cash = worth;
  game.netWorth = worth;
  game.monthsPlayed = months;
  game.playSeconds = 60.5;
  return game;
}

// The hash comes from the seed, not from the bytes, so a test can name a replay later as
// sha256Hex("middle"). Calls that leave out the arrival time share one, so only the hash can then
// break a tie.
NewReplay replayOf(const std::string& seed, std::vector<Game> games,
                   std::vector<std::string> saves = {},
                   std::string arrived = "2027-01-04T10:00:00Z") {
  NewReplay replay;
  replay.hash = sha256Hex(seed);
  replay.bytes = "kestralombardine replay 1 game 1.0.0\n" + seed + "\n";
  replay.version = "1.0.0";
  replay.arrived = std::move(arrived);
  replay.games = std::move(games);
  replay.savesWritten = std::move(saves);
  return replay;
}

TEST_P(StoreTest, KeepsAReplayOnceWithItsGamesAndReadsItBack) {
  Store store(connections(), 4);
  EXPECT_EQ(store.schemaVersion(), Store::latestSchemaVersion());
  Game sunk;
  sunk.ending = "sunk";
  // A multi-byte UTF-8 character and a markup character, which must both come back byte for byte.
  sunk.name = "B\xe2\x99\xa5<";
  const NewReplay replay = replayOf("a", {retired(2e6F, 14), sunk});
  const Added first = store.add(replay);
  EXPECT_TRUE(first.created);
  ASSERT_EQ(first.entries.size(), 2u);
  // Games are numbered from 1 in the order they were given, so the sunk one is game 2.
  EXPECT_EQ(first.entries[0].game, 1);
  EXPECT_EQ(first.entries[0].unranked, "");
  EXPECT_EQ(first.entries[0].richest, 1);
  EXPECT_EQ(first.entries[0].fastest, 1);
  EXPECT_DOUBLE_EQ(first.entries[0].netWorth, 2e6);
  EXPECT_EQ(first.entries[0].months, 14);
  EXPECT_DOUBLE_EQ(first.entries[0].playSeconds, 60.5);
  EXPECT_EQ(first.entries[1].unranked, "not a retirement");
  EXPECT_EQ(first.entries[1].name, "B\xe2\x99\xa5<");
  // Place 0 means that the game is on no board.
  EXPECT_EQ(first.entries[1].richest, 0);

  const Added again = store.add(replay);
  EXPECT_FALSE(again.created);
  // A replay already held is answered with its stored entries, as the first time, and not with an
  // empty list.
  EXPECT_EQ(again.entries.size(), 2u);
  EXPECT_EQ(store.replayBytes(replay.hash), replay.bytes);
  EXPECT_FALSE(store.replayBytes(sha256Hex("b")));
  EXPECT_EQ(store.entry(replay.hash, 2)->ending, "sunk");
  EXPECT_FALSE(store.entry(replay.hash, 3));
}

TEST_P(StoreTest, TheMigrationsRunOnceWhateverOpensTheDatabase) {
  { Store first(connections(), 1); }
  // The first store is closed before this one opens, while this one stays open as the third
  // starts, so both a later and an overlapping opening meet a schema already in place.
  Store second(connections(), 2);
  Store third(connections(), 2);
  EXPECT_EQ(third.schemaVersion(), Store::latestSchemaVersion());
  EXPECT_TRUE(third.add(replayOf("a", {retired(1, 1)})).created);
}

TEST_P(StoreTest, BoardsOrderAndPageWithACursor) {
  Store store(connections(), 4);
  // Net worths and months; ties are broken by arrival, then the hash.
  const std::vector<std::pair<float, int>> games = {
      {5e6F, 30}, {1e6F, 12}, {3e6F, 12}, {3e6F, 40}, {2e6F, 20}};
  // The index is also the second of arrival, which settles the ties: of the two games worth 3e6,
  // the one of 12 months arrived at second 2 and goes before the one of 40 months, from second 3.
  for (std::size_t i = 0; i < games.size(); ++i)
    store.add(replayOf("game" + std::to_string(i), {retired(games[i].first, games[i].second)}, {},
                       "2027-01-04T10:00:0" + std::to_string(i) + "Z"));
  Game quit;
  quit.ending = "quit";
  // Worth more than all the others, this game would lead the richest board if its ending were not
  // looked at.
  quit.netWorth = 9e9F;
  store.add(replayOf("quit", {quit}, {}, "2027-01-04T10:00:09Z"));

  bool more = false;
  std::vector<double> worths;
  std::vector<int> places;
  std::optional<std::string> after;
  int afterGame = 0;
  // The last entry of a page is the cursor for the next. Five ranked games in pages of two come as
  // 2, 2 and 1, and the places must run on from 1 to 5 across pages.
  do {
    for (const Entry& entry : store.board(Board::richest, 2, after, afterGame, more)) {
      worths.push_back(entry.netWorth);
      places.push_back(entry.richest);
      after = entry.replay;
      afterGame = entry.game;
    }
  } while (more);
  EXPECT_EQ(worths, (std::vector<double>{5e6, 3e6, 3e6, 2e6, 1e6}));
  EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 4, 5}));

  const std::vector<Entry> fastest = store.board(Board::fastest, 10, std::nullopt, 0, more);
  ASSERT_EQ(fastest.size(), 5u);
  EXPECT_FALSE(more);
  EXPECT_EQ(fastest[0].months, 12);
  EXPECT_DOUBLE_EQ(fastest[0].netWorth, 1e6);  // arrived before the other 12
  EXPECT_EQ(fastest[1].months, 12);
  EXPECT_EQ(fastest[4].months, 40);
  // The slowest game is one of the two worth 3e6 and arrived second, so it is third by worth,
  // behind 5e6 and the other 3e6, though fifth by months.
  EXPECT_EQ(store.entry(fastest[4].replay, 1)->richest, 3);
  EXPECT_EQ(store.entry(fastest[4].replay, 1)->fastest, 5);

  // A cursor that names a replay not held is an error, so a caller cannot mistake it for an empty
  // last page.
  EXPECT_THROW(store.board(Board::richest, 2, sha256Hex("none"), 1, more), std::invalid_argument);
  EXPECT_EQ(store.recent(3).size(), 3u);
  // The newest arrival comes first, and this list also takes games that no board ranks.
  EXPECT_EQ(store.recent(3)[0].ending, "quit");
}

TEST_P(StoreTest, AResumedGameRanksOnceTheSaveItReadIsKnownFromAProvedGame) {
  Store store(connections(), 4);
  const std::string save1 = sha256Hex("save 1"), save2 = sha256Hex("save 2");
  // Resumed from save 2, which a game resumed from save 1 wrote, which a
  // new game wrote: they arrive last first.
  Game fromSave2 = retired(4e6F, 20);
  fromSave2.resumedFrom = save2;
  Game fromSave1;
  fromSave1.ending = "saved";
  fromSave1.resumedFrom = save1;
  Game fresh;
  fresh.ending = "saved";

  const Added last = store.add(replayOf("last", {fromSave2}));
  EXPECT_EQ(last.entries[0].unranked, "resumed from a save it never saw");
  // This game writes save 2 but itself starts from the still unknown save 1, so its save proves
  // nothing yet and the last game stays unranked.
  store.add(replayOf("middle", {fromSave1}, {save2}));
  EXPECT_EQ(store.entry(last.entries[0].replay, 1)->unranked, "resumed from a save it never saw");
  EXPECT_FALSE(store.saveIsProved(save2));

  // A game resumed from nothing proves the save it wrote. That must carry on through the chain
  // within this one call: save 1 proves the middle game, which proves save 2, which ranks the last
  // game.
  store.add(replayOf("first", {fresh}, {save1}));
  EXPECT_TRUE(store.saveIsProved(save1));
  EXPECT_TRUE(store.saveIsProved(save2));
  // Read again from the store: the game gained its place without being sent a second time.
  const Entry now = *store.entry(last.entries[0].replay, 1);
  EXPECT_EQ(now.unranked, "");
  EXPECT_EQ(now.richest, 1);
  // The middle game's start is proved too, so what keeps it off the boards is now its ending.
  EXPECT_EQ(store.entry(sha256Hex("middle"), 1)->unranked, "not a retirement");

  // A game whose clock disagrees stays off the boards, proved save or not,
  // and the save it wrote proves nothing.
  const std::string save3 = sha256Hex("save 3");
  Game offClock;
  offClock.ending = "saved";
  // Save 1 is proved by now, which leaves the clock as the only reason to refuse this game.
  offClock.resumedFrom = save1;
  offClock.clockAgrees = false;
  EXPECT_EQ(store.add(replayOf("clock", {offClock}, {save3})).entries[0].unranked,
            "clock and pace disagree");
  EXPECT_FALSE(store.saveIsProved(save3));
  // At 9e6 in 2 months this game would lead both boards if save 3 were wrongly taken as proved.
  Game fromSave3 = retired(9e6F, 2);
  fromSave3.resumedFrom = save3;
  EXPECT_EQ(store.add(replayOf("after clock", {fromSave3})).entries[0].unranked,
            "resumed from a save it never saw");
}

TEST_P(StoreTest, RemovedEntriesLeaveTheBoardsAndTheirReplayWithTheLast) {
  Store store(connections(), 2);
  const NewReplay replay = replayOf("two", {retired(2e6F, 10), retired(1e6F, 9)});
  store.add(replay);
  // The result is the number of entries removed, so the same call again gives 0.
  EXPECT_EQ(store.remove(replay.hash, 1), 1);
  EXPECT_EQ(store.remove(replay.hash, 1), 0);
  bool more = false;
  EXPECT_EQ(store.board(Board::richest, 10, std::nullopt, 0, more).size(), 1u);
  EXPECT_FALSE(store.entry(replay.hash, 1));
  // The replay's bytes stay while another of its games is still listed.
  EXPECT_TRUE(store.replayBytes(replay.hash));
  // Game 0 stands for all the replay's games; one was left, so the count is 1.
  EXPECT_EQ(store.remove(replay.hash, 0), 1);
  EXPECT_FALSE(store.replayBytes(replay.hash));
  // Sent again, it stays down.
  EXPECT_FALSE(store.add(replay).created);
  // Checks that the refused replay did not quietly put its entries back.
  EXPECT_TRUE(store.board(Board::richest, 10, std::nullopt, 0, more).empty());
}

TEST_P(StoreTest, TheSameReplayFromManyConnectionsAtOnceIsKeptOnce) {
  // Two stores stand for two instances of the server.
  Store one(connections(), 8), two(connections(), 8);
  std::atomic<int> created{0};
  std::vector<std::thread> senders;
  // Sixteen threads each send the same five replays, 80 calls in all, odd threads to one store and
  // even ones to the other. Just five calls may report a replay as created.
  for (int i = 0; i < 16; ++i) {
    senders.emplace_back([&, i] {
      for (int r = 0; r < 5; ++r)
        if ((i % 2 ? one : two)
                .add(replayOf("race" + std::to_string(r), {retired(1e6F, 5)}))
                .created)
          ++created;
    });
  }
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(created, 5);
  bool more = false;
  // Counts the stored games as well, since the reports could be right while a duplicate was kept.
  EXPECT_EQ(one.board(Board::richest, 100, std::nullopt, 0, more).size(), 5u);
}

// A connection that fails at its nth statement, as a database that goes away
// in the middle of a transaction.
class FailingConnection final : public SqlConnection {
 public:
  // The countdown is shared by all connections of a store, so the nth statement is counted across
  // them, whichever one runs it.
  FailingConnection(std::unique_ptr<SqlConnection> real, std::shared_ptr<std::atomic<int>> left)
      : real_(std::move(real)), left_(std::move(left)) {}
  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override {
    // Only the step to exactly 0 fails: with 2 left, the first statement runs and the second
    // throws. The count then goes below zero, so later statements, a rollback for instance, get
    // through.
    if (--*left_ == 0) {
      broken_ = true;
      throw StoreUnavailable("gone");
    }
    return real_->query(sql, params);
  }
  std::string beginWrite() const override { return real_->beginWrite(); }
  bool isPostgres() const override { return real_->isPostgres(); }
  bool oneWriterAtATime() const override { return real_->oneWriterAtATime(); }
  // Stays false after the failure even if the real connection still works, as it would for a
  // connection that was lost.
  bool healthy() override { return !broken_ && real_->healthy(); }

 private:
  std::unique_ptr<SqlConnection> real_;
  std::shared_ptr<std::atomic<int>> left_;
  bool broken_ = false;
};

TEST_P(StoreTest, AFailureInTheMiddleOfAGameLeavesNothingOfItAndTheStoreGoesOn) {
  // High enough that opening the store and running its migrations never reach the failure.
  auto left = std::make_shared<std::atomic<int>>(1'000'000);
  ConnectionFactory real = connections();
  // The factory wraps each new connection around a real one and hands all of them the same
  // counter.
  Store store([real, left] { return std::make_unique<FailingConnection>(real(), left); }, 2);
  const NewReplay replay =
      replayOf("half", {retired(1e6F, 5), retired(2e6F, 6)}, {sha256Hex("a save")});
  // The insert of the replay, each game and save in turn, the commit.
  for (int failAt = 2; failAt <= 7; ++failAt) {
    *left = failAt;
    EXPECT_THROW(store.add(replay), StoreUnavailable) << failAt;
    *left = 1'000'000;
    // A trace left behind would make the next attempt look like a replay already held, and its
    // missing games would never be added.
    EXPECT_FALSE(store.held(replay.hash)) << failAt;
    EXPECT_FALSE(store.saveIsProved(sha256Hex("a save"))) << failAt;
  }
  // After six failed attempts the same replay must count as new and bring both of its games.
  EXPECT_TRUE(store.add(replay).created);
  EXPECT_EQ(store.held(replay.hash)->entries.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Backend::sqlite, Backend::postgres),
                         testing::backendName);

}  // namespace
}  // namespace kl::server
