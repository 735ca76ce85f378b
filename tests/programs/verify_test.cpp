// The verifier's report: each game of a replay with the game's own numbers,
// the saves it wrote and resumed, the clock against the pace, the budget,
// another version refused; and the hash that names replays and saves.
#include "programs/verify.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "core/console.h"
#include "flow/program.h"
#include "platform/replay/recording_platform.h"
#include "platform/replay/replay_format.h"
#include "programs/sha256.h"
#include "support/golden_games.h"
#include "support/honest_games.h"
#include "support/random_keys.h"

namespace kl::test {
namespace {

const std::filesystem::path kGolden = KL_REPLAYS_DIR;
const std::filesystem::path kHonest = kGolden / "honest";

VerifyResult verifyFile(const std::filesystem::path& path, const VerifyBudget& budget = {}) {
  return verifyReplay(readWholeFile(path), budget);
}

bool never(const std::string&) {
  return false;
}

TEST(Sha256Test, GivesTheStandardDigests) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      // Either side of the lengths where the padding takes a block of its own.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [bytes, digest] : cases) EXPECT_EQ(sha256Hex(bytes), digest) << bytes.size();
}

TEST(VerifyTest, AnHonestRetirementRanksAndTheGameAfterItIsReportedToo) {
  const VerifyResult result = verifyFile(kHonest / "retirement.replay");
  ASSERT_EQ(result.status, 0) << result.line;
  EXPECT_EQ(result.version, gameVersion());
  ASSERT_EQ(result.games.size(), 2u);
  const GameRecord& retired = result.games[0];
  EXPECT_EQ(retired.name, "TAI");
  EXPECT_EQ(retired.ending, "retired");
  ASSERT_EQ(result.retirements.size(), 1u);
  EXPECT_EQ(retired.month, result.retirements[0].month);
  EXPECT_EQ(retired.year, result.retirements[0].year);
  EXPECT_EQ(retired.netWorth, result.retirements[0].netWorth);
  EXPECT_EQ(retired.netWorth, retired.cash - retired.debt + retired.bank);
  EXPECT_GE(retired.netWorth, 1e6f);
  EXPECT_EQ(retired.monthsPlayed, static_cast<int>((retired.year - 1850) * 12 + retired.month - 1));
  EXPECT_GT(retired.playSeconds, 60);
  EXPECT_TRUE(retired.resumedFrom.empty());
  EXPECT_TRUE(retired.clockAgrees);
  EXPECT_EQ(unrankedReason(retired, never), "");
  const GameRecord& next = result.games[1];
  EXPECT_EQ(next.ending, "quit");
  EXPECT_EQ(unrankedReason(next, never), kNotARetirement);
  EXPECT_TRUE(next.clockAgrees);
  EXPECT_EQ(result.line,
            readWholeFile(kHonest / "retirement.result").substr(0, result.line.size()));
}

TEST(VerifyTest, TheHonestGamesVerifyToTheirResults) {
  const std::vector<std::string> names = goldenGameNames(kHonest);
  EXPECT_EQ(names.size(), 6u);
  for (const std::string& name : names) {
    const VerifyResult result = verifyFile(kHonest / (name + ".replay"));
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.line + "\n", readWholeFile(kHonest / (name + ".result")))
        << name << ": on purpose? scripts/golden";
  }
}

TEST(VerifyTest, TheHonestGamesAreTheRecordingsOfTheirScripts) {
  HonestGames games(kHonest);
  for (const std::string& name : goldenGameNames(kHonest)) {
    EXPECT_EQ(games.made(name).replay, readWholeFile(kHonest / (name + ".replay")))
        << name << ": on purpose? scripts/golden";
  }
}

TEST(VerifyTest, AClockThatStraysFromThePaceIsToldButStillPlays) {
  const VerifyResult tampered = verifyFile(kHonest / "tampered.replay");
  ASSERT_EQ(tampered.status, 0) << tampered.line;
  ASSERT_EQ(tampered.games.size(), 2u);
  EXPECT_FALSE(tampered.games[0].clockAgrees);
  EXPECT_EQ(unrankedReason(tampered.games[0], never), kClockDisagrees);
  // Only the game that read it: the next one's readings agree again.
  EXPECT_TRUE(tampered.games[1].clockAgrees);
  // The golden millionaire chose its seconds.
  const VerifyResult chosen = verifyFile(kGolden / "millionaire.replay");
  ASSERT_EQ(chosen.status, 0);
  EXPECT_EQ(chosen.games[0].ending, "retired");
  EXPECT_EQ(unrankedReason(chosen.games[0], never), kClockDisagrees);
}

TEST(VerifyTest, ASaveWrittenAtTheSaveQuestionProvesTheGameThatResumesIt) {
  const VerifyResult saved = verifyFile(kHonest / "saved.replay");
  ASSERT_EQ(saved.status, 0) << saved.line;
  ASSERT_EQ(saved.games.size(), 1u);
  EXPECT_EQ(saved.games[0].ending, "saved");
  // The first save found the disk full; only the second was written.
  ASSERT_EQ(saved.savesWritten.size(), 1u);
  const VerifyResult resumed = verifyFile(kHonest / "resumed.replay");
  ASSERT_EQ(resumed.status, 0) << resumed.line;
  ASSERT_EQ(resumed.games.size(), 1u);
  EXPECT_EQ(resumed.games[0].resumedFrom, saved.savesWritten[0]);
  // Its resume appended a line to the file: no save of its own.
  EXPECT_TRUE(resumed.savesWritten.empty());
  EXPECT_EQ(resumed.games[0].monthsPlayed, 14) << "3-1851 counts the months saved before";
  // The golden games are the same two: the save is the one pirates-beaten wrote.
  EXPECT_EQ(verifyFile(kGolden / "resume.replay").games[0].resumedFrom, saved.savesWritten[0]);
}

TEST(VerifyTest, ASecondSittingRanksOnceTheFirstIsSeen) {
  const VerifyResult first = verifyFile(kHonest / "saved-rich.replay");
  const VerifyResult second = verifyFile(kHonest / "resumed-rich.replay");
  ASSERT_EQ(first.status, 0) << first.line;
  ASSERT_EQ(second.status, 0) << second.line;
  ASSERT_EQ(second.games.size(), 1u);
  const GameRecord& retired = second.games[0];
  EXPECT_EQ(retired.ending, "retired");
  EXPECT_TRUE(retired.clockAgrees);
  EXPECT_EQ(unrankedReason(retired, never), kUnprovedSave);
  EXPECT_TRUE(savesAreProved(first, never));
  ASSERT_EQ(first.savesWritten.size(), 1u);
  EXPECT_EQ(retired.resumedFrom, first.savesWritten[0]);
  const SaveProofs proofs = provedSaves({second, first});
  EXPECT_EQ(unrankedReason(retired, proofs.isProved()), "");
  // The months of the first sitting count.
  EXPECT_EQ(retired.monthsPlayed, 11);
}

TEST(VerifyTest, ARetirementFromASaveRanksOnlyWhenTheSaveIsProved) {
  GameRecord game;
  game.ending = "retired";
  game.resumedFrom = std::string(64, 'a');
  EXPECT_EQ(unrankedReason(game, never), kUnprovedSave);
  EXPECT_EQ(unrankedReason(game, {}), kUnprovedSave);
  const auto proved = [](const std::string& hash) { return hash == std::string(64, 'a'); };
  EXPECT_EQ(unrankedReason(game, proved), "");
  game.clockAgrees = false;
  EXPECT_EQ(unrankedReason(game, proved), kClockDisagrees);
}

// Sittings arrive in any order; a save is proved only through a chain of
// proved games back to a new one whose clocks agree.
TEST(VerifyTest, SavesAreProvedBackToANewGame) {
  const auto replay = [](std::string resumed, std::string saved, bool clockAgrees = true) {
    VerifyResult r;
    r.games.resize(1);
    r.games[0].ending = "saved";
    r.games[0].resumedFrom = std::move(resumed);
    r.games[0].clockAgrees = clockAgrees;
    r.savesWritten = {std::move(saved)};
    return r;
  };
  const std::vector<VerifyResult> replays = {
      replay("h1", "h2"),         // the second sitting, before the first
      replay("hand", "h3"),       // a save made by hand, resumed and saved again
      replay("", "h1"),           // the first sitting, a new game
      replay("h2", "h4", false),  // its clock chose the seconds
      replay("h4", "h5"),
  };
  const SaveProofs proofs = provedSaves(replays);
  EXPECT_EQ(proofs.hashes, (std::vector<std::string>{"h1", "h2"}));
  EXPECT_TRUE(proofs.isProved()("h2"));
  EXPECT_FALSE(proofs.isProved()("h3"));
}

// A hand-made save with a cash single precision can barely hold: the game's
// own number, not the panel's "%" field.
TEST(VerifyTest, NumbersAreTheGamesOwnNotThePanels) {
  GameScript script;
  script.files.emplace_back("NAM$.DAT",
                            "1,1851,0,0,15000,0,0,1300,0,0,150,0,0,10,0,9.99e32,0,1,50,0\r\n\x1a");
  script.keys = parseGameScript("\"\\rTAI\\rN\\rY\\rY\\rN\\r\"").keys;
  script.clockSeconds = {17};
  const VerifyResult result = verifyReplay(recordGameScript(script));
  ASSERT_EQ(result.status, 0) << result.line;
  ASSERT_EQ(result.games.size(), 1u);
  EXPECT_EQ(result.games[0].cash, 9.99e32f);
  EXPECT_EQ(result.games[0].ending, "retired");
  EXPECT_EQ(result.line.substr(0, 65),
            "retired in 2-1851: cash 998999971057742065174675936247808, bank 0");
  EXPECT_FALSE(result.games[0].resumedFrom.empty());
  // Ctrl+C at the instructions' first screen: a date, before anything moved.
  GameScript instructions;
  instructions.keys = parseGameScript("\"\\rTAI\\rY\\r\" break").keys;
  instructions.clockSeconds = {17};
  const VerifyResult broken = verifyReplay(recordGameScript(instructions));
  ASSERT_EQ(broken.status, 0) << broken.line;
  EXPECT_EQ(broken.line.substr(0, 17), "quit (Ctrl+C) in ");
  EXPECT_EQ(broken.line.find(" in :"), std::string::npos) << broken.line;
}

TEST(VerifyTest, AnotherVersionIsRefusedNamingBoth) {
  std::string replay = readWholeFile(kGolden / "harbour.replay");
  const std::string header = replayHeader(gameVersion());
  ASSERT_EQ(replay.substr(0, header.size()), header);
  replay.replace(0, header.size(), replayHeader("0.9.1"));
  const VerifyResult result = verifyReplay(replay);
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.version, "0.9.1");
  EXPECT_EQ(result.line,
            "recorded by version 0.9.1 of the game; this is version " + std::string(gameVersion()));
  EXPECT_TRUE(result.games.empty());
}

// A long game of random play, for the budget: the common keys, never the 8
// that would end it at the save question.
std::string longGame() {
  HeadlessPlatform player;
  player.keepRecords(false);
  player.type("\rTAI\rN\rN\r");
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::size_t> pick(0, kCommonKeys.size() - 1);
  for (int typed = 0; typed < 30000;) {
    const char key = kCommonKeys[pick(rng)];
    // Nor a no, which ends it at PLAY AGAIN.
    if (key == 'N' || key == 'n') continue;
    player.type(std::string(1, key));
    ++typed;
  }
  MemorySink sink;
  {
    RecordingPlatform recorder(player, sink);
    Console con(recorder);
    try {
      runProgram(con);
    } catch (const ScriptExhausted&) {
    }
  }
  return sink.bytes();
}

// Every key of a long game claiming the longest pace a replay holds, ten
// thousand years and more in all: the sum stays a number, the clock no
// longer agrees.
TEST(VerifyTest, TheLongestPacesAddUpWithoutOverflow) {
  std::istringstream lines(longGame());
  std::string replay, line;
  std::getline(lines, line);
  replay = line + "\n";
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string out;
    for (std::string word; words >> word;) {
      if (word.size() > 1 && (word[0] == 'p' || word[0] == 'k' || word[0] == 'w')) {
        // The pace is the last "+" of the word followed only by digits.
        const std::size_t plus = word.rfind('+');
        if (plus >= 2 && plus + 1 < word.size() &&
            word.find_first_not_of("0123456789", plus + 1) == std::string::npos)
          word.resize(plus);
        word += "+999999999";
      }
      out += (out.empty() ? "" : " ") + word;
    }
    replay += out + "\n";
  }
  const VerifyResult result = verifyReplay(replay);
  ASSERT_EQ(result.status, 0) << result.line;
  ASSERT_FALSE(result.games.empty());
  EXPECT_FALSE(result.games[0].clockAgrees);
  double seconds = 0;
  for (const GameRecord& game : result.games) seconds += game.playSeconds;
  EXPECT_GT(seconds, 1e10);
  EXPECT_LT(seconds, 1e11) << "a thousand years at most";
}

TEST(VerifyTest, AReplayOverItsBudgetStopsWithALine) {
  const std::string game = longGame();
  const VerifyResult whole = verifyReplay(game);
  ASSERT_EQ(whole.status, 0) << whole.line;
  struct Case {
    VerifyBudget budget;
    std::string line;
  };
  const Case cases[] = {
      {{.maxBytes = 1000}, "over the verifier's budget: more than 1000 bytes"},
      {{.maxEvents = 500}, "over the verifier's budget: more than 500 events"},
      {{.maxMonths = 20}, "over the verifier's budget: more than 20 months"},
      {{.maxCpu = std::chrono::milliseconds(1)},
       "over the verifier's budget: more than 1 ms of processor time"},
  };
  for (const Case& c : cases) {
    const VerifyResult over = verifyReplay(game, c.budget);
    EXPECT_EQ(over.status, 4) << c.line;
    EXPECT_EQ(over.line, c.line);
    EXPECT_TRUE(over.games.empty());
  }
  // A budget the game keeps to changes nothing.
  const VerifyResult within =
      verifyReplay(game, {.maxBytes = game.size(), .maxEvents = 10'000'000, .maxMonths = 100000});
  EXPECT_EQ(within.line, whole.line);
}

}  // namespace
}  // namespace kl::test
