#pragma once
// Keys a player might press, for runs of random play.
#include <random>
#include <string>

#include "support/headless/headless_platform.h"

namespace kl::test {

// The keys that answer the game's questions, weighted to how often they help.
inline const std::string kCommonKeys = "01234567912345679BSLOAGYN\r\r\r\ryn LLL";

// The meaningful keys most often; 8, which ends the run at the save question,
// seldom, so that games last many months. The first 8 of a run is
// `firstEights` of them, as when the key is held down.
inline void typeRandomKeys(HeadlessPlatform& platform, std::mt19937& rng, int count,
                           int firstEights) {
  const std::string& common = kCommonKeys;
  std::uniform_int_distribution<int> pick(0, 999);
  for (int i = 0; i < count; ++i) {
    int p = pick(rng) / 10;
    if (pick(rng) < 3) {
      platform.type(std::string(static_cast<std::size_t>(firstEights), '8'));
      firstEights = 1;
    } else if (p < 90) {
      platform.pushKey(Key{
          static_cast<std::uint8_t>(common[static_cast<std::size_t>(pick(rng)) % common.size()]),
          0});
    } else if (p < 95) {
      platform.pushKey(Key{static_cast<std::uint8_t>(1 + pick(rng) * 254 / 999), 0});
    } else {
      platform.pushExtended(static_cast<std::uint8_t>(71 + pick(rng) % 13));
    }
  }
}

}  // namespace kl::test
