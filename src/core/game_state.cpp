#include "core/game_state.h"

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
  constexpr std::size_t kLocationItem = 18;
  Console::FileCheck check = con.checkFileNumbers(kSaveFileName, kSaveRecordSize);
  if (!check.problem.empty()) return check.problem;
  // Any other port would fail later, far from its cause, when its name is shown.
  if (!check.exists) return {};
  float location = check.numbers[kLocationItem - 1];
  if (!(location >= port::hongKong && location <= port::last))
    return std::string(kSaveFileName) + " is damaged: item " + std::to_string(kLocationItem) +
           ", the ship's port, is not 1 to 7";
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
