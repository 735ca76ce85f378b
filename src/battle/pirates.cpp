#include "battle/pirates.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "core/control.h"
#include "core/cp437.h"
#include "core/number_output.h"
#include "core/number_text.h"
#include "screen/layout.h"
#include "screen/news_flash.h"
#include "screen/status_panel.h"

namespace kl {
namespace {

// The captain's moment to answer a volley, ending at the first key: about
// two seconds, longer than a message stands (pauseMedium, 1.3 s) and shorter
// than a caption does (pauseLong, 3 s).
constexpr std::chrono::microseconds kAnswerWindow = std::chrono::seconds(2);
// The cannon's echo after its tones, in pause counter steps.
constexpr int kCannonEcho = 500;
// A broadside sounds one cannon a gun, but no more than this many (about two
// seconds): a ship with hundreds of guns would hold the game for minutes.
constexpr double kMostCannonSounds = 10;
constexpr float kMostAttackers = 4;
constexpr float kSunk = 100;  // per cent of damage

// The picture takes the manifest box's inside: rows 5 to 11 from column 28.
constexpr int kPictureTop = 5;
constexpr int kPictureBottom = 11;
constexpr int kPictureColumn = 28;
constexpr int kPictureWidth = 25;
// The hull's row, with a gun port in the middle of each flash.
constexpr int kGunRow = 9;
constexpr int kFlashColumns[] = {35, 39, 43};

constexpr Color kFlashColor = Color::brightRed;
constexpr Color kSeaColor = Color::cyan;
constexpr Color kDeckColor = Color::magenta;
constexpr Color kMastColor = Color::brown;
constexpr Color kManifestFrame = Color::brightBlue;
constexpr Color kShipValues = Color::cyan;
constexpr Color kGoodsLabel = Color::green;

// What lives for one battle only: a later battle starts afresh.
struct Battle {
  float attackers = 0;
  float hits = 0;
  float damagePercent = 0;
};

// Where the battle goes after one step.
enum class Next { volley, pirateShot, victory, escaped };

// Memo line 1 to 3 blanked from column 40 for `width` cells.
void blankMemo(Console& con, int line, int width = kMemoWidth) {
  printMemo(con, line, std::string(static_cast<std::size_t>(width), ' '));
}

void cannonSound(Console& con) {
  for (int f = 300; f >= 200; f -= 5) con.tone(static_cast<float>(f), 0.1f);
  con.pause(kCannonEcho);
}

void drawPirateShip(Console& con) {
  for (int row = kPictureTop; row <= kPictureBottom; ++row)
    printAt(con, row, kPictureColumn, std::string(kPictureWidth, ' '), EndLine::no);
  con.setColor(kSeaColor);
  // The picture's glyphs in code page 437 once, for every battle.
  static const std::string kSea = cp437("▓██▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓");
  static const std::string kSails = cp437("      ░░░░░  ░░░░░");
  static const std::string kTopSails = cp437("     ░░░░░  ░░░░░      ");
  printAt(con, 11, kPictureColumn, kSea, EndLine::no);
  con.setColor(Color::brightWhite);
  printAt(con, 10, kPictureColumn, "     \\             /     ", EndLine::no);
  printAt(con, 9, kPictureColumn, "   \\_   o   o   o   _/   ", EndLine::no);
  con.setColor(kDeckColor, Color::black);
  printAt(con, 8, kPictureColumn, "  ______", EndLine::no);
  con.setColor(kMastColor);
  con.printText("I");
  con.setColor(kDeckColor);
  con.printText("______");
  con.setColor(kMastColor);
  con.printText("I");
  con.setColor(kDeckColor);
  con.printText("_______  ");
  for (int row : {7, 6, 5}) {
    con.setColor(Color::brightWhite, Color::black);
    printAt(con, row, kPictureColumn, kSails, EndLine::no);
  }
  con.setColor(Color::brightWhite, Color::black);
  printAt(con, 5, kPictureColumn + 1, kTopSails, EndLine::no);
}

// The manifest box as it was before the picture, with the ship's values.
void redrawManifest(Game& g) {
  Console& con = g.con;
  const GameState& s = g.state;
  static const std::string kHeading = cp437("║     Ship's Manifest     ║");
  static const std::string kRule = cp437("╟─────────────────────────╢");
  con.setColor(kManifestFrame);
  printAt(con, 5, 27, kHeading, EndLine::no);
  printAt(con, 6, 27, kRule, EndLine::no);
  con.setColor(kShipValues);
  con.setCursor(7, 30);
  printField(con, "HOLD:#####", s.holdCapacity);
  printAt(con, 7, 40, "  GUNS: ", EndLine::no);
  printNumber(con, s.guns);
  for (Goods good : allGoods) {
    const int row = 8 + good;
    std::string label = std::string(" ") + goodsNames[good];
    label.resize(kPictureWidth, ' ');
    con.setColor(kGoodsLabel);
    printAt(con, row, kPictureColumn, label, EndLine::no);
    con.setColor(Color::brightWhite);
    con.setCursor(row, 47);
    printField(con, "#####", s.aboard[good]);
  }
}

// One cannon flash at a gun port, and its sound.
void flash(Console& con, int column) {
  static const std::string kFlash = cp437("███");
  con.setColor(kFlashColor);
  printAt(con, kGunRow, column, kFlash, EndLine::no);
  // Held for the briefest pause, so that the flash reaches the screen.
  con.pauseBrief();
  con.setColor(Color::brightWhite);
  printAt(con, kGunRow, column, " o ", EndLine::no);
  cannonSound(con);
}

void volley(Game& g) {
  Console& con = g.con;
  flash(con, kFlashColumns[0]);
  con.setColor(kPlainText);
  printMemo(con, 1, "THEY'RE FIRING ON US, " + g.state.playerName);
  flash(con, kFlashColumns[1]);
  flash(con, kFlashColumns[2]);
  con.setColor(kPlainText);
  printMemo(con, 3, "SHALL WE RUN, OR FIGHT...");
}

Next fight(Game& g, Battle& battle) {
  Console& con = g.con;
  const float guns = g.state.guns;
  if (guns < 1) {
    printMemo(con, 1, "You have no ship's gun");
    con.pauseShort();
    blankMemo(con, 1);
    return Next::volley;
  }
  blankMemo(con, 2);
  const double sounds = std::min(static_cast<double>(guns), kMostCannonSounds);
  for (double shot = 1; shot <= sounds; ++shot) cannonSound(con);
  // With one gun every shot hits (1 against 0.5); with more, about one in
  // four misses.
  const float a = integerPart(checked(checked(con.random() * guns) + 1));
  const float b = integerPart(checked(checked(con.random() * guns) + 1)) * 0.5f;
  if (!(a > b)) {
    printMemo(con, 2, "YOU MISSED");
    con.pauseShort();
    blankMemo(con, 2, 10);
    return Next::volley;
  }
  printMemo(con, 2, "YOU HIT 'EM");
  con.pauseShort();
  blankMemo(con, 2, 11);
  battle.hits += 1;
  return battle.hits == battle.attackers ? Next::victory : Next::pirateShot;
}

Next flee(Game& g) {
  Console& con = g.con;
  if (integerPart(con.random() * 50) > 13) {
    // Stands until the pirates' shot blanks it.
    printMemo(con, 1, "THEY'RE STILL COMING");
    return Next::pirateShot;
  }
  printMemo(con, 1, "YOU GOT AWAY");
  con.pauseShort();
  return Next::escaped;
}

// The answer to a volley: a key within the window, or the pirates fire.
Next answer(Game& g, Battle& battle) {
  const std::string key = g.con.readKeyWithin(kAnswerWindow);
  if (key.empty()) return Next::pirateShot;
  clearMemo(g);
  if (key == "F" || key == "f") return fight(g, battle);
  if (key == "R" || key == "r") return flee(g);
  // Any other key: they fire again on screen, but do no harm.
  return Next::volley;
}

void sinkingNews(Game& g, const Battle& battle) {
  GameState& s = g.state;
  s.newsText = numberToText(battle.attackers) + " SHIP'S OF MAN CHU'S PIRATE FLEET SINK " +
               s.playerName + " THE TRADER";
  showNews(g);
}

// Whether the shot sank the ship.
bool pirateShot(Game& g, Battle& battle) {
  Console& con = g.con;
  const float damage = integerPart(con.random() * 50) + 1;
  battle.damagePercent = std::min(battle.damagePercent + damage, kSunk);
  printMemo(con, 2, "YOUR SHIP HAS SUSTAINED ");
  printNumber(con, battle.damagePercent);
  con.printText("% DAMAGE");
  con.pauseMedium();
  blankMemo(con, 1);
  blankMemo(con, 2);
  return battle.damagePercent == kSunk;
}

void victory(Game& g, const Battle& battle) {
  Console& con = g.con;
  GameState& s = g.state;
  s.newsText = s.playerName + " THE TRADER DEFEATED " + numberToText(battle.attackers) +
               " SHIPS OF MAN CHU'S PIRATE FLEET";
  showNews(g);
  printMemo(con, 1, "You have captured some booty worth");
  const float booty = integerPart(con.random() * 5000) + 1000;
  printMemo(con, 2, "$");
  printNumber(con, booty);
  // Into the cash, not the bank.
  s.cash = checked(s.cash + booty);
  con.pauseMedium();
  refreshStatus(g);
  clearMemo(g);
}

// A survived battle: the box comes back as it was.
void endOfBattle(Game& g) {
  blankMemo(g.con, 1);
  redrawManifest(g);
}

}  // namespace

BattleEnd pirateBattle(Game& g, float attackers) {
  Battle battle{.attackers = std::min(attackers, kMostAttackers)};
  drawPirateShip(g.con);
  for (;;) {
    volley(g);
    const Next next = answer(g, battle);
    if (next == Next::pirateShot) {
      if (pirateShot(g, battle)) {
        sinkingNews(g, battle);
        return BattleEnd::sunk;
      }
    } else if (next == Next::victory) {
      victory(g, battle);
      endOfBattle(g);
      return BattleEnd::won;
    } else if (next == Next::escaped) {
      endOfBattle(g);
      return BattleEnd::escaped;
    }
  }
}

}  // namespace kl
