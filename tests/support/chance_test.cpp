// The test's own chance: scripted draws come out in order, and a draw that
// nobody scripted fails the test that took it.
#include "support/chance.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>

namespace kl::test {
namespace {

TEST(ScriptedChanceTest, DrawsComeOutInTheOrderScripted) {
  ScriptedChance chance;
  chance.script({0.5f, 0.25f}).script(std::vector<float>{0.75f});
  chance.seed(0);
  EXPECT_EQ(chance.draw(), 0.5f);
  EXPECT_EQ(chance.draw(), 0.25f);
  EXPECT_EQ(chance.left(), 1u);
  EXPECT_EQ(chance.draw(), 0.75f);
  EXPECT_EQ(chance.taken(), 3);
  EXPECT_EQ(chance.seeds(), std::vector<int>{0});
}

TEST(ScriptedChanceTest, AnUnscriptedDrawFailsTheTest) {
  ScriptedChance chance;
  chance.script({0.5f});
  chance.draw();
  bool thrown = false;
  EXPECT_NONFATAL_FAILURE(
      {
        try {
          chance.draw();
        } catch (const UnscriptedDraw&) {
          thrown = true;
        }
      },
      "the game took draw 2, but only 1 were scripted");
  EXPECT_TRUE(thrown);
}

TEST(ScriptedChanceTest, DrawForGivesTheRollAskedFor) {
  // The game's forms: the integer part of r × n, and of r × n + 1.
  for (int n : {3, 5, 7, 10, 100}) {
    for (int k = 0; k < n; ++k) {
      const float r = drawFor(k, n);
      const auto fn = static_cast<float>(n);
      EXPECT_EQ(std::floor(r * fn), static_cast<float>(k)) << k << " of " << n;
      EXPECT_EQ(std::floor(r * fn + 1), static_cast<float>(k + 1)) << k << " of " << n;
    }
  }
}

}  // namespace
}  // namespace kl::test
