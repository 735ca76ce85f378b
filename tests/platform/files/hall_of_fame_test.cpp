#include "platform/files/hall_of_fame.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/write_protect.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class HallOfFameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kl-hall-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& bytes, std::string_view name = kHallOfFameName) {
    std::ofstream(dir + "/" + std::string(name), std::ios::binary) << bytes;
  }
  std::string contents(std::string_view name = kHallOfFameName) {
    std::ifstream in(dir + "/" + std::string(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string dir;
};

const Retirement kTai{"TAI", 3, 1852, 1'234'567};

TEST(HallOfFameLine, EveryRetirementTheGameCanMakeReadsBackAsItWas) {
  std::string everyCode;
  for (int code = 1; code <= 255; ++code) {
    if (code != 8 && code != 9 && code != 13 && code != 27) everyCode += static_cast<char>(code);
  }
  const Retirement cases[] = {
      kTai,
      {"", 1, 1850, 1'000'000},
      {"  Li Wei ", 12, 1899, 3.4e38f},
      {everyCode, 7.5f, 1.5e7f, 12'345'678},
      {"X", -3, 0, std::numeric_limits<float>::infinity()},
  };
  for (const Retirement& r : cases) {
    const std::string line = hallOfFameLine(r);
    // One line, and no control character in it for a reader's terminal.
    ASSERT_TRUE(line.ends_with('\n'));
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      ASSERT_TRUE(byte >= 0x20 || byte == '\t') << i;
    }
    const HallOfFame hall = parseHallOfFame(line + line);
    EXPECT_EQ(hall.problem, "") << line;
    ASSERT_EQ(hall.entries.size(), 2u) << line;
    EXPECT_EQ(hall.entries[0], r) << line;
  }
  EXPECT_EQ(hallOfFameLine(kTai), "1852\t3\t1234567\tTAI\n");
  // The name entry takes names of any length; the line must still read back,
  // or one long name would make the whole file unreadable.
  const HallOfFame longName =
      parseHallOfFame(hallOfFameLine({std::string(300, 'A'), 1, 1850, 1e6f}));
  EXPECT_EQ(longName.problem, "");
  ASSERT_EQ(longName.entries.size(), 1u);
  EXPECT_EQ(longName.entries[0].name, std::string(kHallOfFameNameLimit, 'A'));
  EXPECT_EQ(hallOfFameLine({"\x01\x9b", 1, 1850, 1e6f}), "1850\t1\t1e+06\t\u263a\u00a2\n");
}

// Beside a retirement, the full path of its game's replay; a line of today,
// without one, stays good, and a path a line cannot hold is left out.
TEST(HallOfFameLine, TheReplayOfTheGameGoesBesideItsRetirement) {
  const Retirement named{"TAI", 4, 1851, 2e6, "/home/tai/replays/2026-12-26-101500.replay"};
  EXPECT_EQ(hallOfFameLine(named),
            "1851\t4\t2e+06\tTAI\t/home/tai/replays/2026-12-26-101500.replay\n");
  for (const char* path : {"", "relative.replay", "/with\ttab", "/with\nline"}) {
    EXPECT_EQ(hallOfFameLine({"TAI", 4, 1851, 2e6, path}), "1851\t4\t2e+06\tTAI\n") << path;
  }
  const HallOfFame hall = parseHallOfFame("1851\t4\t2e+06\tTAI\n" + hallOfFameLine(named));
  ASSERT_EQ(hall.problem, "");
  ASSERT_EQ(hall.entries.size(), 2u);
  EXPECT_EQ(hall.entries[0], (Retirement{"TAI", 4, 1851, 2e6}));
  EXPECT_EQ(hall.entries[1], named);
  for (const char* line : {"1851\t4\t2e+06\tTAI\t\n", "1851\t4\t2e+06\tTAI\tx.replay\n",
                           "1851\t4\t2e+06\tTAI\t/a\tb\n"}) {
    EXPECT_EQ(parseHallOfFame(line).problem, "line 1 is not a retirement") << line;
  }
  EXPECT_EQ(hallOfFameText({named}, false, {true}),
            "Hall of fame: the earliest retirements, then the largest fortunes\n\n"
            " 1. April 1851  $2,000,000  TAI  (replay verified)\n");
}

TEST(HallOfFameFile, ADamagedOrHostileFileIsIgnoredWhole) {
  const std::string good = "1852\t3\t1234567\tTAI\n";
  struct Case {
    std::string bytes;
    std::string problem;
  };
  const Case cases[] = {
      {"", ""},
      {"\n\r\n" + good + "\r\n", ""},  // blank lines and CR LF pass
      {"1852\t3\t1234567\tTAI", ""},   // so does a missing last line end
      {good + "1852\t3\t1234567\n", "line 2 is not a retirement"},  // no name
      {good + "garbage\n", "line 2 is not a retirement"},
      {"1852\t3\t999999\tTAI\n", "line 1 is not a retirement"},  // too poor to retire
      {"1852\t3\tnan\tTAI\n", "line 1 is not a retirement"},
      {"inf\t3\t1e6\tTAI\n", "line 1 is not a retirement"},
      {"1852\t3\t1e6x\tTAI\n", "line 1 is not a retirement"},
      {" 1852\t3\t1e6\tTAI\n", "line 1 is not a retirement"},
      {"1852\t3\t1e6\tTAI\x1b[2J\n", "line 1 is not a retirement"},  // an escape sequence
      {"1852\t3\t1e6\tTA\tI\n", "line 1 is not a retirement"},
      {"1852\t3\t1e6\t\xc2\x9b\n", "line 1 is not a retirement"},      // C1 control
      {"1852\t3\t1e6\t\xc3\n", "line 1 is not a retirement"},          // cut UTF-8
      {"1852\t3\t1e6\t\xc0\xa0\n", "line 1 is not a retirement"},      // overlong
      {"1852\t3\t1e6\t\xe4\xb8\xad\n", "line 1 is not a retirement"},  // not in the code page
      {"1852\t3\t1e6\t" + std::string(256, 'A') + "\n", "line 1 is not a retirement"},
      {std::string("1852\t3\t1e6\tT\0I\n", 15), "line 1 is not a retirement"},
  };
  for (const Case& c : cases) {
    const HallOfFame hall = parseHallOfFame(c.bytes);
    EXPECT_EQ(hall.problem, c.problem) << c.bytes;
    EXPECT_EQ(hall.entries.size(), c.problem.empty() && !c.bytes.empty() ? 1u : 0u) << c.bytes;
  }
}

TEST(HallOfFameOrder, TheEarliestRetirementFirstThenTheLargestFortune) {
  std::vector<Retirement> all;
  for (int i = 0; i < 12; ++i) {
    all.emplace_back("LATE" + std::to_string(i), 1, 1860, 5e6f);
  }
  all.emplace_back("RICH", 6, 1851, 9e6f);
  all.emplace_back("FIRST", 5, 1851, 1e6f);
  all.emplace_back("POOR", 6, 1851, 2e6f);
  all.emplace_back("YEAR", 1, 1852, 1e7f);
  const std::vector<Retirement> best = bestRetirements(all);
  ASSERT_EQ(best.size(), 10u);
  const char* order[] = {"FIRST", "RICH",  "POOR",  "YEAR",  "LATE0",
                         "LATE1", "LATE2", "LATE3", "LATE4", "LATE5"};
  for (std::size_t i = 0; i < best.size(); ++i) EXPECT_EQ(best[i].name, order[i]) << i;
}

TEST(HallOfFameText, RanksDatesFortunesAndNamesInColumns) {
  const std::vector<Retirement> best = {
      {"TAI", 12, 1851, 12'345'678.5f},
      {"\x01LI", 3, 1852, 1'000'000},
  };
  EXPECT_EQ(hallOfFameText(best, true),
            "Hall of fame: the earliest retirements, then the largest fortunes\n\n"
            " 1. December 1851  $12,345,678  TAI\n"
            " 2. March 1852     $ 1,000,000  \u263aLI\n");
  EXPECT_NE(hallOfFameText({best[1]}, false).find(" $1,000,000  ?LI\n"), std::string::npos);
  // What an edited save can lead to still reads as words.
  EXPECT_EQ(hallOfFameText({{"", 7.5f, 1852, std::numeric_limits<float>::infinity()}}, true),
            "Hall of fame: the earliest retirements, then the largest fortunes\n\n"
            " 1. month 7.5 1852  $more than 340,282,346,638,528,859,811,704,183,484,516,925,440\n");
  EXPECT_EQ(hallOfFameText({}, true),
            "The hall of fame is empty: retire a millionaire in Hong Kong to enter it.\n");
}

TEST_F(HallOfFameTest, RetirementsAreAddedToWhatIsThereAndReadBack) {
  FileStore store(dir);
  EXPECT_TRUE(readHallOfFame(store).entries.empty());
  write("1851\t1\t2e6\tLI");  // an editor's file without its last line end
  const HallOfFameEntry entry = addToHallOfFame(store, kTai);
  EXPECT_TRUE(entry.added);
  EXPECT_EQ(entry.note, "");
  EXPECT_EQ(contents(), "1851\t1\t2e6\tLI\n1852\t3\t1234567\tTAI\n");
  const HallOfFame hall = readHallOfFame(store);
  EXPECT_EQ(hall.problem, "");
  ASSERT_EQ(hall.entries.size(), 2u);
  EXPECT_EQ(hall.entries[1], kTai);
}

TEST_F(HallOfFameTest, ADamagedFileIsKeptAsideAndANewOneBegun) {
  write("1851\t1\t2e6\tLI\nnot a line\n");
  FileStore store(dir);
  EXPECT_EQ(readHallOfFame(store).problem, "line 2 is not a retirement");
  const HallOfFameEntry entry = addToHallOfFame(store, kTai);
  EXPECT_TRUE(entry.added);
  EXPECT_EQ(entry.note,
            "it was unusable (line 2 is not a retirement); it is kept as hall-of-fame.damaged "
            "beside it, and a new one begun");
  EXPECT_EQ(contents(), hallOfFameLine(kTai));
  EXPECT_EQ(contents(kDamagedHallOfFameName), "1851\t1\t2e6\tLI\nnot a line\n");
  // Damaged again: the file kept the first time stays as it was.
  write("1853\t2\t3e6\tWU\nnot a line either\n");
  const HallOfFameEntry again = addToHallOfFame(store, kTai);
  EXPECT_TRUE(again.added);
  EXPECT_EQ(again.note,
            "it was unusable (line 2 is not a retirement); it is kept as hall-of-fame.damaged.2 "
            "beside it, and a new one begun");
  EXPECT_EQ(contents(kDamagedHallOfFameName), "1851\t1\t2e6\tLI\nnot a line\n");
  EXPECT_EQ(contents(std::string(kDamagedHallOfFameName) + ".2"),
            "1853\t2\t3e6\tWU\nnot a line either\n");
  EXPECT_EQ(contents(), hallOfFameLine(kTai));
}

TEST_F(HallOfFameTest, AFileTooLargeIsNotReadAndAFolderInItsPlaceKeepsItsContents) {
  write("");
  fs::resize_file(dir + "/" + std::string(kHallOfFameName), kHallOfFameLimit + 1);
  FileStore store(dir);
  EXPECT_EQ(readHallOfFame(store).problem, "too large to be the game's");
  fs::remove(dir + "/" + std::string(kHallOfFameName));
  fs::create_directory(dir + "/" + std::string(kHallOfFameName));
  write("kept", std::string(kHallOfFameName) + "/inside");
  fs::create_directory(dir + "/" + std::string(kDamagedHallOfFameName));
  write("also kept", std::string(kDamagedHallOfFameName) + "/inside");
  const HallOfFameEntry entry = addToHallOfFame(store, kTai);
  EXPECT_FALSE(entry.added);
  EXPECT_EQ(entry.note, "it is unusable (it is not a file) and is left as it is");
  EXPECT_EQ(contents(std::string(kHallOfFameName) + "/inside"), "kept");
}

// Why a file cannot be read is said in the system's words, not as a fault of
// the disk.
TEST_F(HallOfFameTest, AFileThatMayNotBeReadIsSaidToBeSo) {
  write("1852\t3\t1234567\tTAI\n");
  fs::permissions(dir + "/" + std::string(kHallOfFameName), fs::perms::none);
  EXPECT_TRUE(test::holdsInAReadOnlyFolder(dir, [&] {
    FileStore store(dir);
    return readHallOfFame(store).problem == "Permission denied";
  }));
}

// Games that retire at the same moment each add their line; none is lost and
// none is cut.
TEST_F(HallOfFameTest, GamesRetiringAtOnceAllEnterIt) {
  constexpr int kGames = 8, kEach = 5;
  std::vector<pid_t> children;
  for (int game = 0; game < kGames; ++game) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FileStore store(dir, FileStore::Sync::none);
      bool all = true;
      for (int i = 0; i < kEach; ++i) {
        const Retirement r{"G" + std::to_string(game), static_cast<float>(i + 1), 1850, 1e6f};
        all = addToHallOfFame(store, r).added && all;
      }
      ::_exit(all ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  FileStore store(dir);
  const HallOfFame hall = readHallOfFame(store);
  EXPECT_EQ(hall.problem, "");
  EXPECT_EQ(hall.entries.size(), static_cast<std::size_t>(kGames * kEach));
}

// The writer never makes a file the reader refuses: a full file keeps the
// best retirements that fit, the new one among them if it ranks.
TEST_F(HallOfFameTest, AFullFileKeepsTheBestRetirementsThatFit) {
  const std::string name(250, 'X');
  std::string bytes;
  std::vector<Retirement> written;
  for (int i = 0;; ++i) {
    // Later and later years: each line ranks below the ones before.
    const Retirement r{name, 6, static_cast<float>(1900 + i), 2e6f};
    const std::string line = hallOfFameLine(r);
    if (bytes.size() + line.size() > kHallOfFameLimit) break;
    bytes += line;
    written.push_back(r);
  }
  write(bytes);
  FileStore store(dir);
  struct Case {
    const char* what;
    Retirement added;
    bool kept;
  };
  for (const Case& c : {Case{"the best", {name, 1, 1851, 3e6f}, true},
                        Case{"the least", {name, 1, 9999, 1e6f}, false}}) {
    SCOPED_TRACE(c.what);
    const std::size_t before = readHallOfFame(store).entries.size();
    const HallOfFameEntry entry = addToHallOfFame(store, c.added);
    EXPECT_TRUE(entry.added);
    EXPECT_NE(entry.note.find("it is full"), std::string::npos) << entry.note;
    EXPECT_LE(fs::file_size(dir + "/" + std::string(kHallOfFameName)), kHallOfFameLimit);
    const HallOfFame hall = readHallOfFame(store);
    EXPECT_EQ(hall.problem, "");
    const bool found =
        std::find(hall.entries.begin(), hall.entries.end(), c.added) != hall.entries.end();
    EXPECT_EQ(found, c.kept);
    // Only the least went, and the rest stand in their order: the best
    // took the place of the last line; the least took none.
    EXPECT_EQ(hall.entries.size(), before);
    std::vector<Retirement> expected = written;
    if (c.kept) {
      expected.pop_back();
      expected.push_back(c.added);
    }
    EXPECT_TRUE(hall.entries == expected);
    written = hall.entries;
  }
}

// A lock another game holds all the while is said to be busy, the file left
// alone; waiting until it is free then enters the retirement.
TEST_F(HallOfFameTest, ALockHeldAllTheWhileIsBusyAndCanBeWaitedFor) {
  write(hallOfFameLine(kTai));
  const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  FileStore store(dir);
  const Retirement li{"LI", 2, 1853, 2.5e6f};
  const HallOfFameEntry busy = addToHallOfFame(store, li);
  EXPECT_FALSE(busy.added);
  EXPECT_TRUE(busy.lockBusy);
  EXPECT_EQ(contents(), hallOfFameLine(kTai));
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(held);
  });
  const HallOfFameEntry entry = addToHallOfFame(store, li, LockWait::untilFree);
  release.join();
  EXPECT_TRUE(entry.added);
  EXPECT_FALSE(entry.lockBusy);
  EXPECT_EQ(contents(), hallOfFameLine(kTai) + hallOfFameLine(li));
}

}  // namespace
}  // namespace kl
