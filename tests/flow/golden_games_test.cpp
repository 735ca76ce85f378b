// The games kept in tests/replays/ as scripts still play to the events each
// was made to reach, and use up their script exactly: a change of the game
// that moves a draw, a question or a clock reading shows up here by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/console.h"
#include "flow/program.h"
#include "support/headless/game_script.h"
#include "support/screen_text.h"

namespace kl::test {
namespace {

// Binary mode keeps every byte as stored, which matters because a script can carry a save file
// that is compared byte for byte below. A script that cannot be opened fails the test but does not
// stop it: the caller then gets an empty string.
std::string readScript(const std::string& name) {
  std::ifstream in(std::string(KL_REPLAYS_DIR) + "/" + name + ".script", std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Played {
  std::optional<int> status;  // none: the script ran out in the middle of play
  // In the order the texts were passed in; empty when each was shown at least once.
  std::vector<std::string> unseen;
  std::string lastScreen;
  std::string saveFile;
};

// Plays a script, noting which of the texts the screen never showed.
Played play(const std::string& name, const std::vector<std::string>& texts) {
  const GameScript script = parseGameScript(readScript(name));
  ScriptedPlatform platform(script);
  // One flag per text, under the same index; a flag once set stays set, so a text may be
  // overwritten later and still count.
  std::vector<bool> seen(texts.size());
  // Each row is searched by itself, so a text has to fit whole within one row. The order in which
  // texts appear is not checked.
  platform.onShow = [&](const Grid& grid) {
    for (int r = 1; r <= kRows; ++r) {
      const std::string row = rowText(grid, r);
      for (std::size_t i = 0; i < texts.size(); ++i)
        if (!seen[i] && row.find(texts[i]) != std::string::npos) seen[i] = true;
    }
  };
  Played out;
  {
    // The console lives only in this block, so its grid has to be copied out before the block
    // ends.
    Console con(platform);
    try {
      // When the script runs out, the exception skips this assignment and the status stays empty,
      // which sets that ending apart from a status of 0.
      out.status = runProgram(con);
    } catch (const ScriptExhausted&) {
    }
    for (int r = 1; r <= kRows; ++r) out.lastScreen += rowText(con.grid(), r) + "\n";
  }
  // These checks do not stop the function, so one play can report leftovers of all three kinds and
  // still return its result.
  EXPECT_EQ(platform.keysLeft(), 0u) << name << ": keys the game did not take";
  EXPECT_EQ(platform.clockReadingsLeft(), 0u) << name << ": clock readings the game did not take";
  EXPECT_EQ(platform.writesLeft(), 0u) << name << ": write outcomes the game did not meet";
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (!seen[i]) out.unseen.push_back(texts[i]);
  // With no readable save file the text stays empty.
  if (FileRead save = platform.readFile("NAM$.DAT", 1 << 20); save.status == FileStatus::ok)
    out.saveFile = save.bytes;
  return out;
}

// The name is the script's file name without its extension; the events are texts that must each
// appear on screen.
struct GoldenGame {
  const char* name;
  std::optional<int> status;
  std::vector<std::string> events;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoldenGame; failures then show the name rather than raw bytes.
void PrintTo(const GoldenGame& game, std::ostream* out) {
  *out << game.name;
}

class GoldenGameTest : public ::testing::TestWithParam<GoldenGame> {};

TEST_P(GoldenGameTest, ReachesItsEvents) {
  const GoldenGame& game = GetParam();
  const Played played = play(game.name, game.events);
  // The optionals are compared whole: a game expected to run out of script fails if it ends with
  // any status, even 0.
  EXPECT_EQ(played.status, game.status) << played.lastScreen;
  EXPECT_EQ(played.unseen, std::vector<std::string>{}) << played.lastScreen;
}

const GoldenGame kGoldenGames[] = {
    {"millionaire",
     0,
     {"A YANKEE CAPTAIN", "A FIRE HAS SWEPT SHANGHAI", "DO YOU WISH TO RETIRE",
      "YOU'RE A MILLIONAIRE TAI", "PLAY AGAIN .....", "Do you want to save, Y/N"}},
    {"pirates-sink",
     0,
     {"SHIPS OF MAN CHU'S PIRATE FLEET", "You have no ship's gun", "THEY'RE STILL COMING",
      "% DAMAGE", "PIRATE FLEET SINK TAI", "PLAY AGAIN ....."}},
    {"pirates-beaten",
     0,
     {"DO YOU WISH TO BUY A SHIP'S GUN", "YOU HIT 'EM", "TAI THE TRADER DEFEATED",
      "You have captured some booty worth", "THEY'RE STILL COMING", "YOU GOT AWAY",
      "Disk full: game not saved", "No space left on device"}},
    {"resume", 0, {"Location: KOWLOON", "ELDER BROTHER WU THREATENS TAI", "Date 3 - 1851"}},
    {"harbour",
     0,
     {"Ship's Calendar", "Tin Wo asks $", "HE WON'T LEND YOU THAT MUCH!", "in CASH.",
      "in the Bank.", "Redo from start", "YOUR SHIP IS OVERLOADED!", "TO THE WAREHOUSE",
      "ABOARD THE SHIP", "ELDER BROTHER WU THREATENS", "LOCAL POLICE SEIZE OPIUM"}},
    {"keys-and-break",
     130,
     {"Would you like instructions, T◘AI? Y/N", "(YOU CAN AFFORD 33 )? 25",
      "GENERAL              25", "*Break*"}},
    {"storms",
     std::nullopt,
     {"Hurray!! WE MADE IT!!", "We've been blown off course to", "ELDER BROTHER WU THREATENS",
      "BODY GUARDS WERE KILLED", "WAS BEATEN UP AND ROBBED", "Man Chu has sent a Lieutenant.",
      "MAJOR STORM AT SEA SINKS TAI", "PLAY AGAIN .....", "Enter your first name: TAI"}},
};

// GoogleTest allows only letters, digits and underscores here, so "pirates-sink" becomes
// "pirates_sink". Two names that differ only in "-" and "_" would clash.
std::string testName(const ::testing::TestParamInfo<GoldenGame>& game) {
  std::string name = game.param.name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Kept, GoldenGameTest, ::testing::ValuesIn(kGoldenGames), testName);

// Every script in the folder is in the table, with the events it reaches.
TEST(GoldenGames, EveryScriptIsChecked) {
  std::vector<std::string> scripts, checked;
  for (const auto& entry : std::filesystem::directory_iterator(KL_REPLAYS_DIR))
    if (entry.path().extension() == ".script") scripts.push_back(entry.path().stem().string());
  for (const GoldenGame& game : kGoldenGames) checked.emplace_back(game.name);
  // Directory order is unspecified, so both lists are sorted. Comparing them whole catches a
  // script without a row, a row without a script and a row entered twice.
  std::sort(scripts.begin(), scripts.end());
  std::sort(checked.begin(), checked.end());
  EXPECT_EQ(scripts, checked);
}

// The resumed game is the one the other game saved, byte for byte.
TEST(GoldenGames, ResumeReadsTheSaveOfPiratesBeaten) {
  // No texts are looked for, but the leftover checks inside play still apply.
  const Played saved = play("pirates-beaten", {});
  const GameScript resume = parseGameScript(readScript("resume"));
  // This has to stop the test on failure, since the next lines index the first file.
  ASSERT_EQ(resume.files.size(), 1u);
  EXPECT_EQ(resume.files[0].first, "NAM$.DAT");
  EXPECT_EQ(resume.files[0].second, saved.saveFile);
}

}  // namespace
}  // namespace kl::test
