#pragma once
// A new game in white on black, with every screen the player is shown kept
// in order, for the tests that look at what a question left on the way.
#include "support/game_fixture.h"
#include "support/screen_log.h"

namespace kl::test {

class ShownGameFixture : public GameFixture {
 protected:
  ScreenLog screen;

  void SetUp() override {
    newGame();
    con.setColor(15, 0);
    screen.watch(platform);
  }
};

}  // namespace kl::test
