#pragma once
// A game on the headless platform: scripted keys, a fixed clock, virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/control.h"
#include "core/game.h"
#include "platform/headless/headless_platform.h"
#include "screen_text.h"

namespace kl::test {

// How a scripted run ended.
enum class Outcome { returned, scriptExhausted, programEnd, nextMonth, failure, playAgain };

class GameFixture : public ::testing::Test {
 protected:
  HeadlessPlatform platform;
  Console con{platform};
  Game g{con, {}};
  int exitStatus = -1;
  std::string failureMessage;

  // A new game as start-up leaves it, with the console's colour 14 on 0.
  void newGame(std::string name = "TAI") {
    setStartPrices(g.state);
    setPortNames(g.state);
    newGameState(g.state);
    g.state.playerName = std::move(name);
    con.seedRandom(0);
  }

  // Runs a piece of the game until it returns or a transfer of control ends it.
  Outcome run(const std::function<void()>& step) {
    try {
      step();
      return Outcome::returned;
    } catch (const ScriptExhausted&) {
      return Outcome::scriptExhausted;
    } catch (const ProgramEnd& end) {
      exitStatus = end.status;
      return Outcome::programEnd;
    } catch (const NextMonth&) {
      return Outcome::nextMonth;
    } catch (const PlayAgain&) {
      return Outcome::playAgain;
    } catch (const Failure& f) {
      failureMessage = f.message;
      return Outcome::failure;
    }
  }

  std::string row(int r, int from = 1, int to = kCols) { return rowText(con.grid(), r, from, to); }
  std::string text(int r, int c, int length) { return textAt(con.grid(), r, c, length); }
  std::string color(int r, int c) { return colorAt(con.grid(), r, c); }
};

}  // namespace kl::test
