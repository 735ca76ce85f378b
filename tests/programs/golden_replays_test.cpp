// The golden games: each recording verifies to the result line and the
// final screen kept beside it, and is what recording its script gives. When
// a change alters them on purpose, scripts/golden makes them again.
#include <gtest/gtest.h>

#include <string>

#include "programs/verify.h"
#include "support/golden_games.h"

namespace kl::test {
namespace {

const std::filesystem::path kFolder = KL_REPLAYS_DIR;

class GoldenReplayTest : public ::testing::TestWithParam<std::string> {
 protected:
  std::string kept(const char* extension) const {
    return readWholeFile(kFolder / (GetParam() + extension));
  }
};

TEST_P(GoldenReplayTest, VerifiesToItsResultAndScreen) {
  const VerifyResult verified = verifyReplay(kept(".replay"));
  EXPECT_EQ(verified.status, 0) << verified.line;
  EXPECT_EQ(verified.line + "\n", kept(".result")) << "on purpose? scripts/golden";
  EXPECT_EQ(goldenScreenText(verified.screen), kept(".screen")) << "on purpose? scripts/golden";
}

TEST_P(GoldenReplayTest, IsTheRecordingOfItsScript) {
  EXPECT_EQ(recordGameScript(parseGameScript(kept(".script"))), kept(".replay"))
      << "on purpose? scripts/golden";
}

std::string testName(const ::testing::TestParamInfo<std::string>& game) {
  std::string name = game.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Kept, GoldenReplayTest, ::testing::ValuesIn(goldenGameNames(kFolder)),
                         testName);

TEST(GoldenReplays, AreThere) {
  EXPECT_GE(goldenGameNames(kFolder).size(), 7u);
}

}  // namespace
}  // namespace kl::test
