#include "flow/save_resume.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "flow/program.h"
#include "flow/turn_cycle.h"
#include "platform/files/file_store.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/questions.h"
#include "screen/status_panel.h"
#include "support/full_disk.h"
#include "support/game_fixture.h"
#include "support/hong_kong.h"
#include "support/save_file.h"
#include "support/screen_log.h"
#include "support/write_protect.h"

namespace kl::test {
namespace {

// A game saved in Saigon in March 1851 with goods, a half price and guns.
const std::string kSavedLine = "3,1851,5,10,7.5,0,0,1300,0,0,150,0,0,10,1000,777,240,4,30,2\r\n";

// The file helpers default to kSaveFileName in the platform's own folder. Since SetUp starts a new
// game, saving an untouched g must give exactly kNewGameLine, which many expectations below rely
// on.
class SaveResumeTest : public GameFixture {
 protected:
  void SetUp() override {
    newGame();
    // Seconds 38: no price row and no port news in the resumed month.
    platform.setClock(10, 0, 38);
  }

  std::string path(const std::string& name = kSaveFileName) const {
    return platform.filePath(name);
  }
  bool exists(const std::string& name = kSaveFileName) const {
    return std::filesystem::exists(path(name));
  }
  std::string bytes(const std::string& name = kSaveFileName) const {
    return readSaveFile(platform, name);
  }
  void write(const std::string& content, const std::string& name = kSaveFileName) const {
    writeSaveFile(platform, content, name);
  }
  // Counts the entries of the folder itself, without descending. A result of 1 after a save or
  // resume shows that no second file was left or created beside the save.
  std::size_t filesInFolder() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(platform.folder()))
      ++n;
    return n;
  }
};

// ---------------------------------------------------------------- saving

TEST_F(SaveResumeTest, YesSavesTheRecordAsOneLineThenEnds) {
  // Both passes use the same g, so the second also shows that saving did not change the values
  // that are recorded.
  for (std::string yes : {"Y", "y"}) {
    SCOPED_TRACE(yes);
    // Starting from other content makes the exact comparison below prove that a save replaces the
    // file and does not append to it.
    write("old content\r\n\x1a");
    platform.type(yes);
    EXPECT_EQ(run([&] { saveQuestion(g); }), Outcome::programEnd);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(bytes(), kNewGameLine + "\x1a");
  }
}

// A failed save keeps the game: the memo says what failed, where and why,
// and the question where 8 was pressed stands again, so the player can play
// on, or quit without saving. The old save is as it was, with nothing beside.
TEST_F(SaveResumeTest, AFailedSaveSaysWhyAndTheQuestionStandsAgainWithTheOldSave) {
  struct Case {
    const char* what;
    // Takes the check, runs it while the failure is in force and hands back its verdict. The check
    // therefore answers with a bool, and the expectation is made outside.
    std::function<bool(const std::function<bool()>&)> failing;
    std::string message, reason;
  };
  const std::vector<Case> cases{
      {"read-only folder",
       [&](const std::function<bool()>& check) {
         return holdsInAReadOnlyFolder(platform.folder(), check);
       },
       "Disk Write Protect: game not saved", "permission denied"},
      // The full disk is a limit on the file's size here.
      {"full disk", holdsOnAFullDisk, "Disk full: game not saved", "file too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(kSavedLine + "\x1a");
    EXPECT_TRUE(c.failing([&] {
      ScreenLog screen;
      screen.watch(platform);
      con.setColor(kPlainText, kBackground);
      printMemo(con, 2, "Want to Buy, Sell, or Leave?");
      // Saved, refused; then quit without saving.
      platform.type("8Y8N");
      // The first 8 opens the save question and Y is refused. The second 8 is only read if the
      // game came back to its question, so ending with status 0 already proves that the failed
      // save kept the game going.
      if (run([&] { readAnswer(g); }) != Outcome::programEnd || exitStatus != 0) return false;
      const int told = screen.firstSeen(15, 40, c.message);
      // firstSeen gives a negative number when the text never appeared, so this must come before
      // the screen is fetched by that index.
      if (told < 0) return false;
      const Grid& failure = screen.at(told);
      // The last argument starts the search at the failure's screen. Without it the question
      // printed before the keys were typed would be found.
      const int asked = screen.firstSeen(16, 40, "Want to Buy, Sell, or Leave?", told);
      // Appending the blank memo and cutting to 39 characters pads a short text and trims a long
      // one to columns 40 to 78. The test asked > told has to stand before screen.at(asked), since
      // asked is negative if the question never returned.
      return textAt(failure, 16, 40, 39) == (platform.folder() + kBlankMemo).substr(0, 39) &&
             textAt(failure, 17, 40, 39) == (c.reason + kBlankMemo).substr(0, 39) && asked > told &&
             textAt(screen.at(asked), 15, 40, 39) == kBlankMemo &&
             screen.firstSeen(15, 40, "Do you want to save, Y/N", asked) > asked;
    }));
    EXPECT_EQ(bytes(), kSavedLine + "\x1a");
    EXPECT_EQ(filesInFolder(), 1u);
  }
}

// Resuming where the line it appends cannot be written: the game goes on
// from the record read whole, after the memo has said why, and the file is
// as it was.
TEST_F(SaveResumeTest, AResumeThatCannotAppendSaysWhyAndPlaysOn) {
  write(kSavedLine + "\x1a");
  EXPECT_TRUE(holdsInAReadOnlyFolder(platform.folder(), [&] {
    ScreenLog screen;
    screen.watch(platform);
    chance.script(quietPortMonth());
    // Cash of 777 comes from the saved line, whereas a new game has 400, so this tells a loaded
    // record from a fallback to a new game.
    if (run([&] { resumeGame(g); }) != Outcome::scriptExhausted || g.state.cash != 777)
      return false;
    const int told = screen.firstSeen(15, 40, "Disk Write Protect: NAM$.DAT unchanged");
    if (told < 0) return false;
    const Grid& failure = screen.at(told);
    return textAt(failure, 16, 40, 39) == (platform.folder() + kBlankMemo).substr(0, 39) &&
           textAt(failure, 17, 40, 39) == ("permission denied" + kBlankMemo).substr(0, 39) &&
           screen.firstSeen(16, 40, "Want to Buy, Sell, or Leave?", told) > told;
  }));
  // Neither the appended line nor a changed end byte may reach the file when the write is refused.
  EXPECT_EQ(bytes(), kSavedLine + "\x1a");
  EXPECT_EQ(filesInFolder(), 1u);
}

// The platform whose every write fails as it is told.
class RefusingPlatform : public HeadlessPlatform {
 public:
  FileWrite refusal;
  // Ignores both arguments and writes nothing, so the folder stays as the test left it. Whatever
  // is not overridden here still behaves as in HeadlessPlatform.
  FileWrite replaceFile(std::string_view, std::string_view) override { return refusal; }
};

TEST(SaveFailure, TheMemoHoldsTheMessageTheFolderAndWhyThenTheQuestionAsItWas) {
  // This path has 14 + 40 + 8 = 62 characters, too many for the 39 columns of the memo. It is
  // shown as three dots and its last 36 characters, 28 of the x's and "/voyages", which fill the
  // 39 exactly.
  const std::string longFolder = "/home/captain/" + std::string(40, 'x') + "/voyages";
  struct Case {
    FileWrite refusal;
    const char* message;
    std::string folderShown;
  };
  for (const Case& c : {
           Case{{FileStatus::writeProtected, "/usr", "read-only file system"},
                "Disk Write Protect: game not saved",
                "/usr"},
           Case{{FileStatus::diskFull, "/media/stick", "no space left on device"},
                "Disk full: game not saved",
                "/media/stick"},
           // A long path keeps its end, where the folder's own name is.
           Case{{FileStatus::ioError, longFolder, "input/output error"},
                "Device I/O Error: game not saved",
                "..." + longFolder.substr(longFolder.size() - 36)},
       }) {
    SCOPED_TRACE(c.message);
    RefusingPlatform platform;
    platform.refusal = c.refusal;
    ScreenLog screen;
    screen.watch(platform);
    Console con{platform};
    Game g{con, {}};
    newGameState(g.state);
    con.setColor(Color::yellow, Color::blue);
    printMemo(con, 1, "Do you wish to transfer cargo?");
    platform.type("8Y");
    // After the refused Y the game waits for a key again and none is left. ScriptExhausted is thus
    // the sign that the question stands again, and the screen is inspected in that state.
    EXPECT_THROW(readAnswer(g), ScriptExhausted);

    const int told = screen.firstSeen(15, 40, c.message);
    ASSERT_GE(told, 0);
    const Grid& failure = screen.at(told);
    EXPECT_EQ(rowText(failure, 16, 40, 78), (c.folderShown + kBlankMemo).substr(0, 39));
    EXPECT_EQ(rowText(failure, 17, 40, 78), (c.refusal.reason + kBlankMemo).substr(0, 39));
    // The failure has its own foreground on the question's background. The check for 14/1 at the
    // end shows that this colour does not stay behind.
    EXPECT_EQ(colorAt(failure, 15, 40), "12/1");
    // Long enough to read: a long pause, the tones of the two keys aside.
    HeadlessPlatform scale;
    // A second console records how long pauseLong sleeps, so the expectation follows that pause if
    // its length is ever changed.
    Console measure(scale);
    measure.pauseLong();
    // Calling back() on an empty list is undefined, so the test must stop here if nothing was
    // slept.
    ASSERT_FALSE(platform.sleeps().empty());
    EXPECT_EQ(platform.sleeps().back(), scale.sleeps().back());

    // Waiting for the key again: the question, its cursor and its colour.
    EXPECT_EQ(rowText(con.grid(), 15, 40, 78), "Do you wish to transfer cargo?         ");
    EXPECT_EQ(rowText(con.grid(), 16, 40, 78), kBlankMemo);
    EXPECT_EQ(rowText(con.grid(), 17, 40, 78), kBlankMemo);
    EXPECT_EQ(con.cursorRow(), 15);
    // The question has 30 characters and starts in column 40, so it ends in column 69 and the
    // cursor waits in column 70.
    EXPECT_EQ(con.cursorCol(), 70);
    // Printing at the restored cursor makes the console's current colour visible in the grid,
    // which the unchanged text of the question could not show.
    con.printText("Y");
    EXPECT_EQ(colorAt(con.grid(), 15, 70), "14/1");
  }
}

// The fixture's quiet month, for a test on a platform of its own.
struct QuietMonth : GameFixture {
  using GameFixture::quietPortMonth;
};

// Without a file, and unable to write one, the resume is a new game.
TEST(ResumeFailure, WithoutAFileTheNewGameGoesOn) {
  RefusingPlatform platform;
  platform.refusal = {FileStatus::diskFull, "/media/stick", "no space left on device"};
  ScreenLog screen;
  screen.watch(platform);
  Console con{platform};
  // Without the fixture there is no ready source of chances, so the test attaches its own, and
  // does so before the game is set up.
  ScriptedChance chance;
  con.useChance(chance);
  Game g{con, {}};
  newGameBeforeTitle(g);
  newGameAfterTitle(g);
  g.state.playerName = "TAI";
  // Hong Kong's first month: no donation, no business with Wu, no bank.
  chance.script(quietHongKong()).script(QuietMonth::quietPortMonth());
  platform.type(kDeclineHongKong);
  EXPECT_THROW(resumeGame(g), ScriptExhausted);
  EXPECT_EQ(g.state.cash, 400);
  EXPECT_GE(screen.firstSeen(15, 40, "Disk full: NAM$.DAT unchanged"), 0);
  // With no draw left over, both Hong Kong's business and the month after it really ran in spite
  // of the refused write.
  EXPECT_EQ(chance.left(), 0u);
  EXPECT_FALSE(std::filesystem::exists(platform.filePath(kSaveFileName)));
}

TEST_F(SaveResumeTest, TheQuestionStandsInTheMemo) {
  // No key is typed, so the call stops at its first wait with the question still on screen.
  EXPECT_EQ(run([&] { saveQuestion(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(text(15, 40, 24), "Do you want to save, Y/N");
}

TEST_F(SaveResumeTest, LargeHalfAndNegativeValuesAreWrittenInTheirPlainText) {
  g.state.cash = 12345678;
  g.state.price[opium] = 0.5f;
  g.state.bankBalance = 10000000;
  g.state.guns = -5;
  g.state.holdCapacity = 7.5f;
  platform.type("Y");
  EXPECT_EQ(run([&] { saveQuestion(g); }), Outcome::programEnd);
  // Numbers keep seven significant digits: 12345678 becomes 1.234568E+07 and ten million becomes
  // 1E+07, while a half loses its leading zero. The order is month, year, three numbers for each
  // of four goods (warehouse, aboard, price), then debt, cash, bank, port, hold and guns, 20 in
  // all.
  EXPECT_EQ(bytes(),
            "1,1850,0,0,.5,0,0,1300,0,0,150,0,0,10,5000,1.234568E+07,1E+07,1,7.5,-5\r\n\x1a");
}

TEST_F(SaveResumeTest, AnyOtherAnswerEndsWithoutTouchingTheFile) {
  for (std::string keys : {"N", "\x1b", "\r", " ", "88N"}) {
    SCOPED_TRACE(keys);
    write(kSavedLine + "\x1a");
    platform.type(keys);
    EXPECT_EQ(run([&] { saveQuestion(g); }), Outcome::programEnd);
    EXPECT_EQ(bytes(), kSavedLine + "\x1a");
    // All keys must have been read. For "88N" this shows that each 8 only asked again and that the
    // N gave the answer.
    EXPECT_EQ(platform.keysLeft(), 0u);
  }
  // With the file gone, the same answer must not create one either.
  std::filesystem::remove(path());
  platform.type("N");
  EXPECT_EQ(run([&] { saveQuestion(g); }), Outcome::programEnd);
  EXPECT_FALSE(exists());
}

TEST_F(SaveResumeTest, EightAsksAgainAndThenSaves) {
  platform.type("8Y");
  EXPECT_EQ(run([&] { saveQuestion(g); }), Outcome::programEnd);
  EXPECT_EQ(bytes(), kNewGameLine + "\x1a");
}

// ---------------------------------------------------------------- resuming

TEST_F(SaveResumeTest, ResumeWithoutAFileStartsANewGameAndLeavesItsRecord) {
  // The order matters: Hong Kong's draws are used up first, then those of the month at the port.
  chance.script(quietHongKong()).script(quietPortMonth());
  platform.type(kDeclineHongKong);
  EXPECT_EQ(run([&] { resumeGame(g); }), Outcome::scriptExhausted);
  // The line holds the starting values although the state checked below is already a month
  // further, so the record is written before the first month runs.
  EXPECT_EQ(bytes(), kNewGameLine + "\x1a");
  // The first month has run: one month of interest, the date a month on.
  EXPECT_EQ(g.state.month, 2);
  EXPECT_EQ(g.state.debt, 5500);
  EXPECT_EQ(g.state.location, 1);
}

TEST_F(SaveResumeTest, ResumeLoadsTheFirstLineAndAppendsOne) {
  write(kSavedLine + "\x1a");
  // The ship's size is not among the 20 recorded numbers, so the value set here must survive the
  // load.
  g.state.shipSize = 50;
  chance.script(quietPortMonth());
  EXPECT_EQ(run([&] { resumeGame(g); }), Outcome::scriptExhausted);
  // The appended line is the record g held before the load. It contains neither the loaded values
  // nor those of the month that followed, and it goes in ahead of the end byte.
  EXPECT_EQ(bytes(), kSavedLine + kNewGameLine + "\x1a");
  const GameState& s = g.state;
  EXPECT_EQ(s.month, 4);  // March, then the resumed month's step
  EXPECT_EQ(s.year, 1851);
  EXPECT_EQ(s.warehouse[opium], 5);
  EXPECT_EQ(s.aboard[opium], 10);
  // One month of interest has been applied to the loaded balances: the debt goes from 1000 to 1100
  // and the bank below from 240 to 250.
  EXPECT_EQ(s.debt, 1100);
  EXPECT_EQ(s.cash, 777);
  EXPECT_EQ(s.bankBalance, 250);
  EXPECT_EQ(s.location, 4);
  EXPECT_EQ(s.holdCapacity, 30);
  EXPECT_EQ(s.guns, 2);
  EXPECT_EQ(s.shipSize, 50);
  EXPECT_EQ(text(2, 68, 9), "SAIGON   ");

  // Each resume makes the file one line longer; the saved game stays first.
  Game again{con, {}};
  // A fresh game puts the starting values back, so the line this second resume appends is
  // kNewGameLine again.
  newGameBeforeTitle(again);
  newGameAfterTitle(again);
  chance.script(quietPortMonth());
  EXPECT_EQ(run([&] { resumeGame(again); }), Outcome::scriptExhausted);
  EXPECT_EQ(bytes(), kSavedLine + kNewGameLine + kNewGameLine + "\x1a");
  // The file now ends in new-game lines with 400 in cash, so 777 can only have come from the first
  // line.
  EXPECT_EQ(again.state.cash, 777);
}

TEST_F(SaveResumeTest, ResumeAfterASaveRoundTripsToSevenDigits) {
  g.state.cash = 12345678;
  g.state.price[silk] = 7.5f;
  g.state.location = 6;
  platform.type("Y");
  EXPECT_EQ(run([&] { saveQuestion(g); }), Outcome::programEnd);
  // Wipes the saved values from memory, so that what is checked afterwards must have been read
  // from the file.
  newGame();
  chance.script(quietPortMonth());
  EXPECT_EQ(run([&] { resumeGame(g); }), Outcome::scriptExhausted);
  // The cash was written as 1.234568E+07, so its eighth digit is lost and 12345678 comes back as
  // 12345680.
  EXPECT_EQ(g.state.cash, 12345680);
  EXPECT_EQ(g.state.location, 6);
}

TEST_F(SaveResumeTest, ASaveAndItsResumeUseTheFolderGiven) {
  const std::string folder = platform.folder() + "/saves/tai";
  // An empty string is the answer for success. The folder has to exist before a platform is
  // pointed at it.
  ASSERT_EQ(prepareFolder(folder, 0777), "");
  g.state.cash = 777;
  {
    HeadlessPlatform there(folder);
    Console thereCon(there);
    Game saved{thereCon, g.state};
    there.type("Y");
    // This console is not the fixture's, so the end of the program is caught here as the exception
    // itself.
    EXPECT_THROW(saveQuestion(saved), ProgramEnd);
  }
  EXPECT_FALSE(exists()) << "the save went to the usual folder";
  // A second platform on the same folder reads the file after the first is gone, which shows that
  // the save outlives the platform that wrote it.
  HeadlessPlatform there(folder);
  EXPECT_EQ(readSaveFile(there),
            "1,1850,0,0,15000,0,0,1300,0,0,150,0,0,10,5000,777,0,1,50,0\r\n\x1a");
  Console thereCon(there);
  thereCon.useChance(chance);
  there.setClock(10, 0, 38);
  Game resumed{thereCon, {}};
  newGameBeforeTitle(resumed);
  newGameAfterTitle(resumed);
  // This game was saved at port 1, so Hong Kong's business comes before the month. The Saigon
  // saves elsewhere script the month alone.
  chance.script(quietHongKong()).script(quietPortMonth());
  there.type(kDeclineHongKong);
  EXPECT_THROW(resumeGame(resumed), ScriptExhausted);
  EXPECT_EQ(resumed.state.cash, 777);
  EXPECT_EQ(resumed.state.month, 2);
}

TEST_F(SaveResumeTest, AFileWithoutTheEndByteGetsTheLineAfterItsLast) {
  write(kSavedLine);
  chance.script(quietPortMonth());
  EXPECT_EQ(run([&] { resumeGame(g); }), Outcome::scriptExhausted);
  // The saved line already ends in a line break, so the new one follows directly, and the end byte
  // is added although the file had none.
  EXPECT_EQ(bytes(), kSavedLine + kNewGameLine + "\x1a");
  EXPECT_EQ(g.state.cash, 777);
}

// A file made by hand whose last line has no end: the appended line starts
// on a line of its own, so the last number stays what it was (5400D8 would
// otherwise run on into 5400D81, too large for the game's numbers).
TEST_F(SaveResumeTest, ALastLineWithoutItsEndKeepsItsLastNumber) {
  const std::string appended = "\r\n" + kNewGameLine + "\x1a";
  for (const std::string last : {"5400D8", "5400D8  ", "2\r"}) {
    SCOPED_TRACE(last);
    g.state = {};
    newGame();
    const std::string saved = "3,1851,5,10,7.5,0,0,1300,0,0,150,0,0,10,1000,777,240,4,30," + last;
    write(saved);
    chance.script(quietPortMonth());
    EXPECT_EQ(run([&] { resumeGame(g); }), Outcome::scriptExhausted) << failureMessage;
    EXPECT_EQ(g.state.guns, last == "2\r" ? 2 : 5400e8f);
    std::string expected = saved;
    expected += appended;
    EXPECT_EQ(bytes(), expected);
  }
}

TEST_F(SaveResumeTest, TheNameIsFoundWhateverItsCase) {
  write(kSavedLine + "\x1a", "nam$.dat");
  chance.script(quietPortMonth());
  EXPECT_EQ(run([&] { resumeGame(g); }), Outcome::scriptExhausted);
  EXPECT_EQ(g.state.cash, 777);
  // Still a single file, so the line went into the one found under the lower-case name and no
  // other was made under the usual name.
  EXPECT_EQ(filesInFolder(), 1u);
  EXPECT_EQ(bytes("nam$.dat"), kSavedLine + kNewGameLine + "\x1a");
}

TEST_F(SaveResumeTest, ADamagedFileEndsTheProgramAndIsLeftAsItWas) {
  struct Case {
    const char* what;
    std::string content;
    std::string why;  // after "NAM$.DAT is damaged: "
  };
  // A record with items changed, counted from 1.
  auto with = [](std::initializer_list<std::pair<std::size_t, std::string>> changes) {
    std::vector<std::string> items{"3",    "1851", "5",   "10",  "7.5", "0", "0",
                                   "1300", "0",    "0",   "150", "0",   "0", "10",
                                   "1000", "777",  "240", "4",   "30",  "2"};
    for (const auto& [item, value] : changes) items[item - 1] = value;
    std::string line;
    for (const std::string& i : items) line += (line.empty() ? "" : ",") + i;
    return line + "\r\n";
  };
  for (const Case& c : {
           Case{"empty", "", "it holds fewer than 20 numbers"},
           Case{"short", "1,1850,0,0\r\n\x1a", "it holds fewer than 20 numbers"},
           Case{"numbers only after the end byte", "1,1850\x1a" + kSavedLine,
                "it holds fewer than 20 numbers"},
           Case{"not a number", with({{4, "X"}}) + "\x1a", "item 4 is not a number"},
           Case{"too large", with({{4, "1E99"}}), "item 4 is too large for the game's numbers"},
           Case{"cash too large", with({{16, "1E+40"}}),
                "item 16 is too large for the game's numbers"},
           Case{"port 9", with({{18, "9"}}), "item 18, the ship's port, is not 1 to 7"},
           Case{"port 0", with({{18, "0"}}), "item 18, the ship's port, is not 1 to 7"},
           Case{"at sea", with({{18, "8"}}), "item 18, the ship's port, is not 1 to 7"},
           Case{"port -1", with({{18, "-1"}}), "item 18, the ship's port, is not 1 to 7"},
           Case{"port between two", with({{18, "1.5"}}), "item 18, the ship's port, is not 1 to 7"},
           Case{"month 13", with({{1, "13"}}), "item 1, the month, is not 1 to 12"},
           Case{"month 0", with({{1, "0"}}), "item 1, the month, is not 1 to 12"},
           Case{"month between two", with({{1, "2.5"}}), "item 1, the month, is not 1 to 12"},
           // Values no game plays to, and on which the first month would
           // end in "Division by zero" or "Overflow".
           Case{"price 0", with({{5, "0"}}), "item 5, the price of OPIUM, is not above 0"},
           Case{"price below 0", with({{8, "-1"}}), "item 8, the price of SILK, is not above 0"},
           Case{"bank", with({{17, "3.3E+38"}}),
                "item 17, the bank balance, is too large for a month's interest"},
           Case{"bank below 0", with({{17, "-3.3E+38"}}),
                "item 17, the bank balance, is too large for a month's interest"},
           Case{"debt", with({{15, "3.1E+38"}}),
                "item 15, the debt, is too large for a month's interest"},
           Case{"cash", with({{16, "-2E+36"}}), "item 16, the cash, is beyond 1E+36"},
           Case{"hold and opium", with({{4, "3E+38"}, {19, "3E+38"}}),
                "item 19, the free hold space, cannot take back the opium aboard"},
       }) {
    SCOPED_TRACE(c.what);
    failureMessage.clear();
    write(c.content);
    EXPECT_EQ(run([&] { resumeGame(g); }), Outcome::failure);
    EXPECT_EQ(failureMessage, "NAM$.DAT is damaged: " + c.why);
    EXPECT_EQ(bytes(), c.content);
  }
}

// Odd values that play makes, or that the first month still takes, resume.
TEST_F(SaveResumeTest, OddRecordsThatPlayCanMakeResume) {
  for (const std::string line : {
           // Stocks below 0, from the warehouse's moves the other way.
           "3,1851,-5,10,7.5,0,-20,1300,0,0,150,0,0,10,1000,777,240,4,80,2\r\n",
           // The typed bound, and the bank a month of interest later.
           "3,1851,5,10,7.5,0,0,1300,0,0,150,0,0,10,1E+33,-1E+33,1E+33,4,30,2\r\n",
           "3,1851,5,10,7.5,0,0,1300,0,0,150,0,0,10,1000,-9.99E+32,1.040625E+33,4,30,2\r\n",
           // Interest takes the bank and the debt to the top of the numbers.
           "3,1851,5,10,7.5,0,0,1300,0,0,150,0,0,10,3E+38,1E+36,-3.2E+38,4,30,2\r\n",
           // Prices drifted on the clock's digits 8 and 9, to nearly nothing
           // or to the largest number.
           "6,1863,5,10,4E-05,0,0,1E-40,0,0,1.401298E-45,0,0,6.194143E-08,1000,777,240,3,30,2\r\n",
           "3,1851,5,10,3.402823E+38,0,0,1E+37,0,0,150,0,0,10,1000,777,240,4,30,2\r\n",
       }) {
    SCOPED_TRACE(line);
    write(line + "\x1a");
    Console::FileCheck check = con.checkFileNumbers(kSaveFileName, kSaveRecordSize);
    ASSERT_TRUE(check.problem.empty());
    SaveRecord record{};
    std::copy_n(check.numbers.begin(), kSaveRecordSize, record.begin());
    EXPECT_EQ(saveRecordProblem(record), "");
  }
}

// Voyages between Shanghai and Kowloon, leaving at the seconds :08 and :09:
// no month sets a row, every swing halves every price, and in a few hundred
// voyages each price is nothing the screen can show. Each month the captain
// buys all the general cargo the cash affords and sells it again. Play goes
// on to the save, which resumes with the prices it holds.
TEST_F(SaveResumeTest, ALongGameOnTheClocksDigitsEightAndNineSavesAndResumes) {
  const float kLeast = std::numeric_limits<float>::denorm_min();
  constexpr int kMonths = 170;
  g.state.location = port::atSea;
  g.state.destination = 3;
  drawMainScreen(g);
  for (int month = 0; month < kMonths; ++month) {
    // The price choice, the pirates' check and the news roll.
    const int second = month % 2 == 0 ? 8 : 9;
    platform.queueClockSeconds({second, second, second});
    chance.script(quietVoyage());
    chance.script({drawFor(999, 1000), drawFor(1, 4), drawFor(0, 10), drawFor(1, 10)});
    chance.script({drawFor(0, 3), drawFor(0, 3), drawFor(0, 3), drawFor(0, 3)});
    platform.type("BGA\rSGA\r");
    if (month + 1 < kMonths) platform.type(month % 2 == 0 ? "L2" : "L3");
  }
  platform.type("8Y");
  std::string afforded;
  platform.onShow = [&](const Grid& grid) {
    if (textAt(grid, 16, 40, 15) == "(YOU CAN AFFORD") afforded = textAt(grid, 16, 40, 32);
  };
  ASSERT_EQ(run([&] { turnCycle(g); }), Outcome::programEnd) << failureMessage;
  EXPECT_EQ(g.state.month, 3);
  EXPECT_EQ(g.state.year, 1864);
  EXPECT_EQ(g.state.price, (std::array<float, kGoodsCount>{kLeast, kLeast, kLeast, kLeast}));
  EXPECT_EQ(afforded, "(YOU CAN AFFORD 3.402823E+38 )? ");
  for (int r = 8; r <= 11; ++r) EXPECT_EQ(text(r, 68, 10), "$     0.00") << r;
  EXPECT_NE(bytes().find(",1.401298E-45,0,0,1.401298E-45,"), std::string::npos) << bytes();

  Game resumed{con, {}};
  newGameBeforeTitle(resumed);
  newGameAfterTitle(resumed);
  platform.setClock(10, 0, 9);
  chance.script(quietPortMonth());
  platform.type("BG");
  afforded.clear();
  EXPECT_EQ(run([&] { resumeGame(resumed); }), Outcome::scriptExhausted) << failureMessage;
  EXPECT_EQ(resumed.state.price, g.state.price);
  EXPECT_EQ(afforded, "(YOU CAN AFFORD 3.402823E+38 )? ");
}

TEST_F(SaveResumeTest, AFileBeyondTheSizeLimitIsNotReadNorWritten) {
  write(kSavedLine);
  // Sparse: no real bytes are written to make it.
  std::filesystem::resize_file(path(), Console::kFileLimit + 1);
  // Taken after the resize, which itself touches the file. An equal time afterwards rules out even
  // a rewrite with the same content.
  const auto before = std::filesystem::last_write_time(path());
  EXPECT_EQ(run([&] { resumeGame(g); }), Outcome::failure);
  EXPECT_NE(failureMessage.find("NAM$.DAT"), std::string::npos) << failureMessage;
  EXPECT_EQ(std::filesystem::file_size(path()), Console::kFileLimit + 1);
  EXPECT_EQ(std::filesystem::last_write_time(path()), before);
  std::ifstream in(path(), std::ios::binary);
  // Only the first line is read back, to avoid loading a file that is larger than the limit.
  std::string head(kSavedLine.size(), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, kSavedLine);
}

TEST_F(SaveResumeTest, ADamagedFileAtStartUpShowsTheMessageAndFails) {
  // Three numbers where a record needs 20.
  const std::string damaged = "1,2,3\r\n\x1a";
  write(damaged);
  // Title, name, no instructions, resume.
  platform.type("\rTAI\rN\rY\r");
  // Starts without any last words, so the search below can only succeed on what playProgram gave
  // back.
  ProgramEnding ending{-1, {}};
  // Here the whole program runs, and the failure must come back as a status and a message, not as
  // an exception.
  EXPECT_NO_THROW(ending = playProgram(con));
  EXPECT_NE(ending.status, 0);
  // Also given back, to be said again where the screen does not stay.
  EXPECT_NE(ending.lastWords.find("NAM$.DAT is damaged"), std::string::npos) << ending.lastWords;
  // The message may stand on any row, so the whole screen is searched and its position is left
  // open.
  bool named = false;
  for (int r = 1; r <= kRows; ++r)
    if (row(r).find("NAM$.DAT is damaged") != std::string::npos) named = true;
  EXPECT_TRUE(named);
  EXPECT_EQ(bytes(), damaged);
}

}  // namespace
}  // namespace kl::test
