#include "market/warehouse.h"

#include <string>

#include "screen/amount_question.h"
#include "screen/layout.h"
#include "screen/questions.h"
#include "screen/status_panel.h"
#include "voyage/voyage.h"

namespace kl {
namespace {

bool anythingHeld(const GameState& s) {
  for (Goods good : allGoods) {
    if (s.aboard[good] != 0 || s.warehouse[good] != 0) return true;
  }
  return false;
}

// The amount of one move from one stock to the other. It is checked only
// against the stock it comes from, so a negative amount moves goods the other
// way and may take the other stock below zero. The free hold space changes by
// the amount, up when it goes into the warehouse (`holdChange` 1), down when
// it comes aboard (-1).
float askMove(Game& g, const float& from, const float& to, float holdChange,
              const std::function<void()>& ask) {
  const float& hold = g.state.holdCapacity;
  return askAmount(g, {.ask = ask,
                       .accepts = [&](float q) { return !(q > from); },
                       .resultsFit =
                           [&](float q) {
                             return fits({from - q, to + q, hold + holdChange * q});
                           }});
}

}  // namespace

void transferCargo(Game& g) {
  GameState& s = g.state;
  if (s.location != port::hongKong || !anythingHeld(s)) {
    leavePort(g);
    return;
  }
  printMemo(g.con, 2, "Do you wish to transfer cargo?");
  readAnswer(g);
  clearMemo(g);
  if (s.answer == "N") {
    leavePort(g);
    return;
  }
  for (Goods good : allGoods) {
    float& aboard = s.aboard[good];
    float& stored = s.warehouse[good];
    if (aboard != 0) {
      const float q = askMove(g, aboard, stored, 1, [&] { askToWarehouse(g, good); });
      stored += q;
      aboard -= q;
      s.holdCapacity += q;
      clearMemo(g);
      refreshStatus(g);
    }
    if (stored != 0) {
      const float q = askMove(g, stored, aboard, -1, [&] { askAboard(g, good); });
      aboard += q;
      stored -= q;
      s.holdCapacity -= q;
      clearMemo(g);
      refreshStatus(g);
    }
  }
}

void askToWarehouse(Game& g, Goods good) {
  printMemo(g.con, 1, std::string("Move how many units of ") + goodsNames[good], true);
  printMemo(g.con, 2, "TO THE WAREHOUSE");
}

void askAboard(Game& g, Goods good) {
  clearMemo(g);
  printMemo(g.con, 1, std::string("Move how many units of ") + goodsNames[good], true);
  printMemo(g.con, 2, "ABOARD THE SHIP");
}

}  // namespace kl
