#pragma once
// Keys as a player types them, one at a time: a key is there for a poll only
// after a wait for it, so the game never finds the next key already waiting,
// as it does with a paste (the headless platform's usual way).
#include <optional>

#include "support/headless/headless_platform.h"

namespace kl::test {

class KeysOneByOne : public HeadlessPlatform {
 public:
  std::optional<Key> pollKey() override {
    if (!arrived_) return std::nullopt;
    arrived_ = false;
    return HeadlessPlatform::pollKey();
  }
  void waitForKey() override {
    HeadlessPlatform::waitForKey();
    arrived_ = true;
  }

 private:
  bool arrived_ = false;
};

}  // namespace kl::test
