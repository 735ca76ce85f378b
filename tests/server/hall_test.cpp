// The answers without HTTP: the verification queue's bound, and boards that
// show a game stored at once though they are kept for a second.
#include "server/hall.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store_fixture.h"

namespace kl::server {
namespace {

using nlohmann::json;
using testing::goldenReplay;
using testing::TempFolder;

// A queue length of 0 makes the queue full from the first submission, so the refusal comes even
// with an idle worker and the test needs no second thread or timing.
TEST(Hall, AFullVerificationQueueIsRefusedAtOnceWith503) {
  TempFolder folder;
  Store store(sqliteConnections(folder.path() + "/hall.sqlite3"), 2);
  HallSettings settings;
  settings.workers = 1;
  settings.queueLength = 0;
  Hall hall(store, settings);
  const Answer answer = hall.submit(goldenReplay("harbour"));
  EXPECT_EQ(answer.status, 503);
  EXPECT_EQ(json::parse(answer.body)["reason"], "busy");
  // The refusal must also be counted under its reason; the hall is new here, so the one submission
  // above gives 1.
  EXPECT_NE(hall.metricsText().body.find("kl_refusals_total{reason=\"busy\"} 1"),
            std::string::npos);
}

TEST(Hall, AReplayOverTheBudgetIsRefusedWith413AndNotKept) {
  TempFolder folder;
  Store store(sqliteConnections(folder.path() + "/hall.sqlite3"), 2);
  for (const bool months : {true, false}) {
    // Each pass sets one limit and leaves the other at its default, which shows that either limit
    // refuses the replay without the other's help.
    HallSettings settings;
    if (months) {
      settings.budget.maxMonths = 2;
    } else {
      settings.budget.maxEvents = 50;
    }
    Hall hall(store, settings);
    const Answer answer = hall.submit(goldenReplay("storms"));
    EXPECT_EQ(answer.status, 413) << answer.body;
    EXPECT_EQ(json::parse(answer.body)["reason"], "over budget");
  }
  // The store finds a replay by the SHA-256 of its bytes, so this asks for exactly what both
  // passes submitted.
  EXPECT_FALSE(store.held(sha256Hex(goldenReplay("storms"))));
}

// A save resumed can hold any date: a year of 4E+27 is shown as it is.
TEST(Hall, ADateBeyondAnyIntegerIsGivenAsANumber) {
  TempFolder folder;
  Store store(sqliteConnections(folder.path() + "/hall.sqlite3"), 2);
  Hall hall(store, HallSettings{});
  const Answer answer = hall.submit(
      testing::readFile(std::string(KL_SOURCE_DIR) + "/tests/corpus/submission/huge-year"));
  // This stops the test on a refusal, whose body need not have the entries read next.
  ASSERT_EQ(answer.status, 201) << answer.body;
  const json entry = json::parse(answer.body)["entries"][0];
  // Read as a double because such a year is far past a 64-bit integer, which ends near 1.8e19; a
  // lower bound avoids depending on the last digits.
  EXPECT_GT(entry["year"].get<double>(), 1e27);
  EXPECT_EQ(hall.page().status, 200);
}

TEST(Hall, TheBoardsAndThePageShowAGameStoredHereAtOnce) {
  TempFolder folder;
  Store store(sqliteConnections(folder.path() + "/hall.sqlite3"), 2);
  Hall hall(store, HallSettings{});
  // The board and the page are both read while empty, so that an answer may already be kept when
  // the game arrives. Without these reads the later ones would be the first, and would pass even
  // if a new game did not show at once.
  EXPECT_TRUE(
      json::parse(hall.scores(std::nullopt, std::nullopt, std::nullopt).body)["entries"].empty());
  EXPECT_EQ(hall.page().body.find("<td>TAI</td>"), std::string::npos);
  ASSERT_EQ(hall.submit(goldenReplay("honest/retirement")).status, 201);
  EXPECT_EQ(
      json::parse(hall.scores(std::nullopt, std::nullopt, std::nullopt).body)["entries"].size(),
      1u);
  EXPECT_NE(hall.page().body.find("<td>TAI</td>"), std::string::npos);
}

}  // namespace
}  // namespace kl::server
