#pragma once
// A game on the headless platform: scripted keys, scripted chance, a fixed
// clock, virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/game.h"
#include "flow/start_up.h"
#include "support/chance.h"
#include "support/headless/headless_platform.h"
#include "support/screen_text.h"

namespace kl::test {

// How a scripted run ended.
// The three memo lines as blanking leaves them, columns 40 to 78.
inline const std::string kBlankMemo(39, ' ');

enum class Outcome {
  returned,
  scriptExhausted,
  unscriptedDraw,
  programEnd,
  nextMonth,
  failure,
  shipLost,
  captainRetired
};

class GameFixture : public ::testing::Test {
 protected:
  HeadlessPlatform platform;
  Console con{platform};
  // Every draw the game takes comes from here; a test scripts the ones its
  // path takes, and the test fails if any is left over or missing.
  ScriptedChance chance;
  Game g{con, {}};
  int exitStatus = -1;
  std::string failureMessage;

  GameFixture() { con.useChance(chance); }
  void TearDown() override {
    EXPECT_EQ(chance.left(), 0u) << "scripted draws the game did not take";
  }

  // A new game as start-up sets it up, without its screens, and the name typed.
  void newGame(std::string name = "TAI") {
    newGameBeforeTitle(g);
    newGameAfterTitle(g);
    g.state.playerName = std::move(name);
  }

  // The port menu's entry with nothing happening: no robbery or police (2 of
  // 1 to 10), and a price swing that keeps every price (2 of 1 to 3).
  static std::vector<float> quietPortMenu() {
    return {drawFor(1, 10), drawFor(1, 3), drawFor(1, 3), drawFor(1, 3), drawFor(1, 3)};
  }
  // A month at sea with nothing happening: no further month, no storm, no
  // ship offer on arrival.
  static std::vector<float> quietVoyage() {
    return {drawFor(0, 10), drawFor(0, 100), drawFor(0, 5)};
  }
  // The port steps of a month with nothing happening: a gun dearer than any
  // cash so far (1500) and not offered anyway (2 of 1 to 4), no lieutenant
  // (0 of 10), then a quiet port menu.
  static std::vector<float> quietPortMonth() {
    std::vector<float> draws{drawFor(999, 1000), drawFor(1, 4), drawFor(0, 10)};
    for (float d : quietPortMenu()) draws.push_back(d);
    return draws;
  }

  // Runs a piece of the game until it returns or a transfer of control ends it.
  Outcome run(const std::function<void()>& step) {
    try {
      step();
      return Outcome::returned;
    } catch (const ScriptExhausted&) {
      return Outcome::scriptExhausted;
    } catch (const UnscriptedDraw&) {
      return Outcome::unscriptedDraw;
    } catch (const ProgramEnd& end) {
      exitStatus = end.status;
      return Outcome::programEnd;
    } catch (const NextMonth&) {
      return Outcome::nextMonth;
    } catch (const ShipLost&) {
      return Outcome::shipLost;
    } catch (const CaptainRetired&) {
      return Outcome::captainRetired;
    } catch (const Failure& f) {
      failureMessage = f.message;
      return Outcome::failure;
    }
  }

  std::string row(int r, int from = 1, int to = kCols) { return rowText(con.grid(), r, from, to); }
  std::string text(int r, int c, int length) { return textAt(con.grid(), r, c, length); }
  std::string color(int r, int c) { return colorAt(con.grid(), r, c); }
  void expectMemoBlank() {
    for (int r = 15; r <= 17; ++r) EXPECT_EQ(text(r, 40, 39), kBlankMemo) << r;
  }
};

}  // namespace kl::test
