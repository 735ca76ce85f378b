#pragma once
// Chance by value: a test says what each draw is, in the order the game takes
// them, and a draw that nobody scripted fails the test.
//
//   chance.script({0.97f,              // the storm roll: 97 of 100, a storm
//                  drawFor(80, 100)}); // 80 of 100: the ship goes down
//
#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <vector>

#include "core/chance.h"

namespace kl::test {

// A draw r for which the integer part of r × n is k: the roll of 0 to n - 1
// comes out k. It lies in the middle of k's range, so that the game's own
// arithmetic on it (r × n + 1, say) cannot tip it into the next one.
constexpr float drawFor(int k, int n) {
  return (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
}

// Thrown out of the game at a draw that was not scripted, once the test has
// been marked failed.
struct UnscriptedDraw {};

class ScriptedChance final : public ChanceSource {
 public:
  // Queues draws behind those not yet taken.
  ScriptedChance& script(std::initializer_list<float> draws) {
    for (float d : draws) add(d);
    return *this;
  }
  // The same for a named group of draws that tests share.
  ScriptedChance& script(const std::vector<float>& draws) {
    for (float d : draws) add(d);
    return *this;
  }

  float draw() override {
    if (queue_.empty()) {
      ADD_FAILURE() << "the game took draw " << taken_ + 1 << ", but only " << taken_
                    << " were scripted";
      throw UnscriptedDraw{};
    }
    const float d = queue_.front();
    queue_.pop_front();
    ++taken_;
    return d;
  }
  void seed(int seed) override { seeds_.push_back(seed); }

  // Scripted draws the game has not taken yet.
  std::size_t left() const { return queue_.size(); }
  int taken() const { return taken_; }
  // Every seed the game gave, in order.
  const std::vector<int>& seeds() const { return seeds_; }

 private:
  void add(float d) {
    EXPECT_TRUE(d >= 0 && d < 1) << "a draw is at least 0 and below 1, not " << d;
    queue_.push_back(d);
  }

  std::deque<float> queue_;
  int taken_ = 0;
  std::vector<int> seeds_;
};

}  // namespace kl::test
