#pragma once
// The one record of the game.
#include <array>
#include <string>

namespace kl {

class Console;

// The four goods, in this order everywhere.
enum Goods : int { opium = 0, silk = 1, arms = 2, general = 3 };
inline constexpr int kGoodsCount = 4;
inline constexpr std::array<Goods, kGoodsCount> allGoods{opium, silk, arms, general};
inline constexpr std::array<const char*, kGoodsCount> goodsNames{"OPIUM", "SILK", "ARMS",
                                                                 "GENERAL"};
inline constexpr std::array<char, kGoodsCount> goodsKeys{'O', 'S', 'A', 'G'};

// Port indexes 1 to 8.
namespace port {
inline constexpr int hongKong = 1;
// The last port of call: 1 to 7 are the ports a ship can lie in.
inline constexpr int last = 7;
inline constexpr int atSea = 8;
}  // namespace port

inline constexpr int kSaveRecordSize = 20;
using SaveRecord = std::array<float, kSaveRecordSize>;
// The one save file, beside the program's other files.
inline constexpr const char* kSaveFileName = "NAM$.DAT";

struct GameState {
  float month = 0;
  float year = 0;
  float location = 0;
  float destination = 0;
  float cash = 0;
  float bankBalance = 0;
  float debt = 0;
  std::array<float, kGoodsCount> price{};
  std::array<float, kGoodsCount> aboard{};
  std::array<float, kGoodsCount> warehouse{};
  float holdCapacity = 0;  // free space left in the hold
  float shipSize = 0;
  float guns = 0;
  float donationPaid = 0;
  float showInstructions = 0;
  std::string playerName;
  // portNames[1] to portNames[8]; [0] is unused.
  std::array<std::string, 9> portNames;

  // Working fields.
  std::string newsText;
  std::string answer;

  bool operator==(const GameState&) const = default;
};

// The new-game values (every other field is left as it is: 0 or empty at a
// fresh start).
void newGameState(GameState& state);
void setStartPrices(GameState& state);
void setPortNames(GameState& state);

// The twenty saved numbers in their fixed order, and back.
SaveRecord saveRecord(const GameState& state);
void loadSaveRecord(GameState& state, const SaveRecord& record);
// The record as one line of the open file.
void writeSaveRecord(Console& con, const GameState& state);
// What makes the save file unfit to resume, in the words the program ends
// with; empty when it is fit or missing.
std::string saveFileProblem(Console& con);
// What in a record read whole play cannot have made, or the first month
// could not take without "Overflow" or "Division by zero"; empty when none.
// Stocks below 0 are play's own (the warehouse's moves make them), and so
// are prices drifted to nearly nothing or to the top of the numbers.
std::string saveRecordProblem(const SaveRecord& record);

// The largest size of the cash, the bank balance or the debt that a typed
// amount may leave: ten years of the debt's interest short of single
// precision, far beyond any honest game. Interest takes the bank balance and
// the debt past it in time; the cash never goes far beyond it.
inline constexpr float kLargestBalance = 1e33f;
// The largest cash a save may hold: well above all that play leaves (typed
// amounts stop at kLargestBalance, and nothing else brings more than a
// pirate's booty), and small beside the largest bank balance.
inline constexpr float kLargestSavedCash = 1e36f;

// A month's interest, before the cut to a whole number: the bank pays a 24th
// of the balance, the debt grows by a tenth. Past single precision the result
// is infinite.
float withBankInterest(float balance);
float withDebtInterest(float debt);

// The name of the port at `location` (or any index 1 to 8).
const std::string& portName(const GameState& state, float index);

}  // namespace kl
