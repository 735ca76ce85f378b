#include "core/game_state.h"

#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "core/control.h"
#include "core/number_output.h"
#include "core/number_text.h"

namespace kl {

void setStartPrices(GameState& s) {
  s.price = {15000, 1300, 150, 10};
}

void setPortNames(GameState& s) {
  s.portNames = {"",       "HONGKONG",  "SHANGHAI", "KOWLOON", "SAIGON",
                 "MANILA", "SINGAPORE", "DJAKARTA", "AT SEA"};
}

void newGameState(GameState& s) {
  setStartPrices(s);
  s.location = port::hongKong;
  s.debt = 5000;
  s.month = 1;
  s.year = 1850;
  s.cash = 400;
  s.holdCapacity = 50;
  s.shipSize = 50;
}

SaveRecord saveRecord(const GameState& s) {
  SaveRecord r{};
  std::size_t i = 0;
  r[i++] = s.month;
  r[i++] = s.year;
  for (Goods g : allGoods) {
    r[i++] = s.warehouse[g];
    r[i++] = s.aboard[g];
    r[i++] = s.price[g];
  }
  r[i++] = s.debt;
  r[i++] = s.cash;
  r[i++] = s.bankBalance;
  r[i++] = s.location;
  r[i++] = s.holdCapacity;
  r[i++] = s.guns;
  return r;
}

void writeSaveRecord(Console& con, const GameState& s) {
  writeFileNumbers(con, saveRecord(s));
}

std::string saveFileProblem(Console& con) {
  Console::FileCheck check = con.checkFileNumbers(kSaveFileName, kSaveRecordSize);
  if (!check.problem.empty()) return check.problem;
  if (!check.exists) return {};
  SaveRecord record{};
  std::copy_n(check.numbers.begin(), kSaveRecordSize, record.begin());
  return saveRecordProblem(record);
}

std::string saveRecordProblem(const SaveRecord& r) {
  // Items counted from 1, in the record's order.
  constexpr std::size_t kFirstPrice = 5, kPriceStep = 3, kDebt = 15, kCash = 16, kBank = 17,
                        kLocation = 18, kHold = 19, kOpiumAboard = 4, kMonth = 1;
  auto item = [&](std::size_t i) { return r[i - 1]; };
  auto damaged = [](std::size_t i, const std::string& why) {
    return std::string(kSaveFileName) + " is damaged: item " + std::to_string(i) + ", " + why;
  };
  for (std::size_t i = 1; i <= r.size(); ++i) {
    if (std::isnan(item(i))) return damaged(i, "is not a number");
    if (std::isinf(item(i))) return damaged(i, "is too large for the game's numbers");
  }
  // Any other port would fail later, far from its cause, when its name is shown;
  // one between two would be taken for the nearer.
  const float location = item(kLocation);
  if (!(location >= port::hongKong && location <= port::last) || location != std::floor(location))
    return damaged(kLocation, "the ship's port, is not 1 to 7");
  // Play turns the 13th month into the next year's first at once.
  const float month = item(kMonth);
  if (!(month >= 1 && month <= 12) || month != std::floor(month))
    return damaged(kMonth, "the month, is not 1 to 12");
  // Interest grows the bank balance and the debt month by month, as far as
  // the numbers go: any size whose next month's interest still fits is one
  // that play may have reached.
  if (!std::isfinite(withDebtInterest(item(kDebt))))
    return damaged(kDebt, "the debt, is too large for a month's interest");
  if (!std::isfinite(withBankInterest(item(kBank))))
    return damaged(kBank, "the bank balance, is too large for a month's interest");
  if (std::fabs(item(kCash)) > kLargestSavedCash)
    return damaged(kCash, "the cash, is beyond 1E+36");
  // Play keeps every price above 0, however far it drifts.
  for (Goods g : allGoods) {
    const std::size_t i = kFirstPrice + kPriceStep * static_cast<std::size_t>(g);
    if (!(item(i) > 0))
      return damaged(i, std::string("the price of ") + goodsNames[g] + ", is not above 0");
  }
  // The police free the opium's room in the hold.
  if (!std::isfinite(item(kHold) + item(kOpiumAboard)))
    return damaged(kHold, "the free hold space, cannot take back the opium aboard");
  return {};
}

void loadSaveRecord(GameState& s, const SaveRecord& r) {
  std::size_t i = 0;
  s.month = r[i++];
  s.year = r[i++];
  for (Goods g : allGoods) {
    s.warehouse[g] = r[i++];
    s.aboard[g] = r[i++];
    s.price[g] = r[i++];
  }
  s.debt = r[i++];
  s.cash = r[i++];
  s.bankBalance = r[i++];
  s.location = r[i++];
  s.holdCapacity = r[i++];
  s.guns = r[i++];
}

const std::string& portName(const GameState& s, float index) {
  long i = toWhole(index);
  if (i < 1 || i > 8) fail("Subscript out of range");
  return s.portNames[static_cast<std::size_t>(i)];
}

float withBankInterest(float balance) {
  return balance / 24 + balance;
}

float withDebtInterest(float debt) {
  return debt / 10 + debt;
}

}  // namespace kl
