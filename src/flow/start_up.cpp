#include "flow/start_up.h"

#include <array>

#include "core/cp437.h"
#include "flow/save_resume.h"
#include "flow/turn_cycle.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/status_panel.h"

namespace kl {
namespace {

// The longest name: it goes into memo lines and news flashes, which hold a
// line of this many characters.
constexpr auto kLongestName = static_cast<std::size_t>(kNewsWidth);

// Each glyph is converted from the source text's encoding, so the result is count cells wide; a
// count of 0 gives an empty string.
std::string repeat(std::string_view glyph, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += cp437(glyph);
  return out;
}

// Text padded with blanks, or cut, to a width.
std::string padded(std::string_view text, std::size_t width) {
  // The cut comes first, so the resize below can only add blanks: "abc" at width 5 becomes "abc"
  // and two blanks. Width counts bytes, so text beyond ASCII must already be converted.
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A line centred between the credits box's borders.
std::string creditsLine(std::string_view text) {
  constexpr std::size_t kInner = 43;
  // The subtraction is unsigned, so text may hold at most 43 characters. An odd blank falls to the
  // right: 16 characters get 13 blanks before them and 14 after.
  std::size_t left = (kInner - text.size()) / 2;
  return cp437("║") + padded(std::string(left, ' ') + std::string(text), kInner) + cp437("║");
}

std::array<std::string, 10> creditsRows() {
  const std::string rule = repeat("═", 43);
  return {
      cp437("╔") + rule + cp437("╗"),
      creditsLine("KESTRALOMBARDINE"),
      creditsLine(""),
      creditsLine("A game of trade and peril"),
      creditsLine("on the China Seas of 1850"),
      creditsLine(""),
      creditsLine("Written by the Kestralombardine crew"),
      cp437("╟") + repeat("─", 43) + cp437("╢"),
      creditsLine("Version 1.0"),
      cp437("╚") + rule + cp437("╝"),
  };
}

void showCredits(Console& con) {
  // In code page 437 once, for every start of the program.
  static const std::array<std::string, 10> kRows = creditsRows();
  for (int i = 0; i < 10; ++i) {
    con.setCursor(5 + i, 18);
    con.printText(kRows[static_cast<std::size_t>(i)], true);
  }
}

// The title in block letters, drawn with the full block and the upper half
// block: four rows a letter, a blank column between letters.
using Letter = std::array<const char*, 4>;

// Has a shape for each letter of the two title words; another character gives one blank column.
// The four strings of a letter must be equally wide, or the letters after it would shift from row
// to row.
Letter letterShape(char c) {
  switch (c) {
    case 'A':
      return {"█▀█", "█▀█", "█ █", "▀ ▀"};
    case 'B':
      return {"██▀", "█▀█", "█ █", "▀▀▀"};
    case 'D':
      return {"██▀", "█ █", "█ █", "▀▀▀"};
    case 'E':
      return {"█▀▀", "█▀▀", "█  ", "▀▀▀"};
    case 'I':
      return {"█", "█", "█", "▀"};
    case 'K':
      return {"█ █", "██▀", "█ █", "▀ ▀"};
    case 'L':
      return {"█  ", "█  ", "█  ", "▀▀▀"};
    case 'M':
      return {"█▀█▀█", "█ ▀ █", "█   █", "▀   ▀"};
    case 'N':
      return {"██ █", "█ ██", "█  █", "▀  ▀"};
    case 'O':
      return {"█▀█", "█ █", "█ █", "▀▀▀"};
    case 'R':
      return {"█▀█", "██▀", "█ █", "▀ ▀"};
    case 'S':
      return {"█▀▀", "▀▀█", "  █", "▀▀▀"};
    case 'T':
      return {"▀█▀", " █ ", " █ ", " ▀ "};
    default:
      return {" ", " ", " ", " "};
  }
}

// Row r (0-3) of a word in block letters, as code page 437 text.
std::string lettering(std::string_view word, int r) {
  std::string out;
  for (char c : word) {
    // No shape row is empty, so an empty result means the first letter, and the gap falls only
    // between letters.
    if (!out.empty()) out += ' ';
    out += cp437(letterShape(c)[static_cast<std::size_t>(r)]);
  }
  return out;
}

std::array<std::string, 15> bannerRows() {
  constexpr std::size_t kWidth = 64;
  std::array<std::string, 15> rows;
  rows[0] = std::string(kWidth, '#');
  rows[1] = std::string(kWidth, ' ');
  rows[2] = padded(std::string(12, ' ') + "Romance, adventure and dirty dealing in", kWidth);
  rows[3] = std::string(kWidth, ' ');
  for (int r = 0; r < 4; ++r) {
    // Both choices are 16 cells wide (9 + 3 + 4), which keeps the first word's four rows aligned.
    std::string first =
        r == 0 ? std::string(9, ' ') + "THE" + std::string(4, ' ') : std::string(16, ' ');
    rows[static_cast<std::size_t>(4 + r)] = first + lettering("KESTRA", r);
    std::string second = std::string(8, ' ') + lettering("LOMBARDINE", r);
    // The widest lettered row: 8 blanks, 40 cells of letters and these 14 make 62, so the resize
    // to 64 below pads and cuts nothing.
    if (r == 0) second += "   by the crew";
    rows[static_cast<std::size_t>(8 + r)] = second;
  }
  rows[12] = std::string(25, ' ') + "Version 1.0";
  rows[13] = std::string(kWidth, ' ');
  rows[14] = std::string(kWidth, '#');
  for (std::size_t i = 4; i < 12; ++i) rows[i].resize(kWidth, ' ');
  rows[12].resize(kWidth, ' ');
  return rows;
}

// A lone "#" stands for a full border row and an empty string for a blank one. Text is indented by
// 5 in a row of 68, so a line longer than 63 characters would be cut.
constexpr std::array<const char*, 20> kStory{
    "#",
    "",
    "It is January 1 1850. You are a small-time trader plying",
    "the China Seas in search of a fast buck. It's a rotten",
    "miserable business but somebody has to do it. Besides,",
    "there's a fortune to be made.",
    "",
    "Luckily you are every bit as rotten as your work and you",
    "have no scruples about buying and selling arms and opium to",
    "the highest bidder.",
    "",
    "But it's dangerous and you have enemies everywhere. Meanest",
    "of all is the elder brother Wu, the notorious moneylender,",
    "who hounds you relentlessly from port to port. There are",
    "thieves in the streets, pirates on the high seas and vicious",
    "storms to sink your ship.",
    "",
    "And now, if you are game to continue, press ENTER...",
    "",
    "#",
};

void showTitle(Console& con) {
  con.setColor(Color::yellow, Color::red);
  static const std::array<std::string, 15> kBanner = bannerRows();
  for (std::size_t i = 0; i < kBanner.size(); ++i) {
    con.setCursor(5 + static_cast<int>(i), 8);
    con.printText(kBanner[i], true);
  }
  con.pauseLong();
  constexpr std::size_t kWidth = 68;
  for (std::size_t i = 0; i < kStory.size(); ++i) {
    std::string_view text = kStory[i];
    std::string row = text == "#" ? std::string(kWidth, '#')
                                  : padded(text.empty() ? "" : "     " + std::string(text), kWidth);
    con.setCursor(2 + static_cast<int>(i), 6);
    con.printText(row, true);
  }
  // Only the Enter that ends the line matters.
  con.readLine("", false, true, LineKind::text);
}

// Keys are appended to the name already in the state, so it must be empty on entry. Enter at once
// leaves it empty.
void enterName(Game& g) {
  Console& con = g.con;
  con.setCursor(23, 6);
  con.printText("Enter your first name: ");
  for (;;) {
    std::string key = con.readKey();
    if (key.empty()) {
      con.beepForRefusals();
      con.idleUntilKey();
      continue;
    }
    // Folds lower case to capitals: 'a' is 97 and becomes 65, 'A'. The cast matters where char is
    // signed, since codes above 127 would otherwise compare as negative. Enter, 13, passes
    // unchanged to the test below.
    if (static_cast<unsigned char>(key[0]) > 90) key[0] = static_cast<char>(key[0] - 32);
    if (key == "\r") {
      con.beepForRefusals();
      return;
    }
    // A key that would make the name too long is refused as the line
    // editor refuses one: a beep, and nothing taken.
    if (g.state.playerName.size() + key.size() > kLongestName) {
      con.refuseKey();
      continue;
    }
    g.state.playerName += key;
    con.printText(key);
  }
}

// Anything but a single Y or y counts as no, an empty line included; the question is not repeated.
bool answersYes(Console& con) {
  std::string line = con.readTextLine();
  return line == "Y" || line == "y";
}

}  // namespace

void startUp(Game& g) {
  Console& con = g.con;
  GameState& s = g.state;
  con.initScreen();
  showCredits(con);
  con.pauseLong();
  newGameBeforeTitle(g);
  showTitle(con);
  newGameAfterTitle(g);
  enterName(g);

  con.setCursor(23, 6);
  con.printText("Would you like instructions, " + s.playerName + "? Y/N");
  if (answersYes(con)) {
    // Must be set before play begins, because the call below does not come back. A yes here
    // therefore also skips the resume question.
    s.showInstructions = 1;
    beginPlay(g);
  }
  con.setCursor(23, 6);
  con.printText("Do you wish to resume your previous game " + s.playerName + ", Y/N");
  // Does not return either, so the new game below starts only after a no.
  if (answersYes(con)) resumeGame(g);
  beginPlay(g);
}

void newGameBeforeTitle(Game& g) {
  setStartPrices(g.state);
  // Always 0, once a start-up: every run draws the same sequence.
  g.con.seedRandom(0);
  setPortNames(g.state);
}

void newGameAfterTitle(Game& g) {
  // Not cleared: the title's text box stays above the questions.
  g.con.setColor(Color::yellow, Color::black);
  newGameState(g.state);
}

void showMainScreen(Game& g) {
  drawMainScreen(g);
  clearMemo(g);
}

// Plays whatever the state holds, which lets a resumed game enter here too once its record is
// loaded.
void beginPlay(Game& g) {
  showMainScreen(g);
  turnCycle(g);
}

}  // namespace kl
