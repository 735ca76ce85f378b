// The replays folder keeps the newest games and those of the hall of fame;
// a file is read whole only when it can be a replay.
#include "platform/replay/replay_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/replay/replay_format.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class ReplayFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kl-replays-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  // A replay written `age` minutes ago.
  void make(const std::string& name, int age) {
    std::ofstream(dir + "/" + name) << "x";
    const time_t when = ::time(nullptr) - age * 60;
    const utimbuf times{when, when};
    ::utime((dir + "/" + name).c_str(), &times);
  }
  std::string dir;
};

TEST_F(ReplayFilesTest, TheOldestArePrunedButTheHallOfFamesStay) {
  for (int age = 0; age < 55; ++age) make("game-" + std::to_string(100 + age) + ".replay", age);
  make("notes.txt", 999);
  fs::create_directory(dir + "/old.replay");  // not a file: never removed
  const std::vector<std::string> spared = {dir + "/game-154.replay"};
  std::vector<std::string> removed = pruneReplays(dir, 50, spared);
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"game-150.replay", "game-151.replay",
                                               "game-152.replay", "game-153.replay"}));
  EXPECT_TRUE(fs::exists(dir + "/game-154.replay"));
  EXPECT_TRUE(fs::exists(dir + "/game-149.replay"));
  EXPECT_TRUE(fs::exists(dir + "/notes.txt"));
  EXPECT_TRUE(fs::is_directory(dir + "/old.replay"));
  EXPECT_TRUE(pruneReplays(dir, 50, spared).empty());
  // The hall of fame kept the path as the data folder was spelt then.
  const std::string base = fs::path(dir).filename().string();
  const std::vector<std::string> spelt = {dir + "//game-149.replay",
                                          dir + "/../" + base + "/game-148.replay"};
  removed = pruneReplays(dir, 45, spelt);
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"game-145.replay", "game-146.replay",
                                               "game-147.replay", "game-154.replay"}))
      << "the newest 45 stay, and the two spelt otherwise";
  EXPECT_TRUE(fs::exists(dir + "/game-149.replay"));
  EXPECT_TRUE(fs::exists(dir + "/game-148.replay"));
}

TEST_F(ReplayFilesTest, ANewNameIsNumberedOnWhenItsSecondIsTaken) {
  const std::string first = newReplayPath(dir);
  ASSERT_TRUE(first.ends_with(".replay")) << first;
  EXPECT_EQ(first.size(), dir.size() + std::string("/2026-12-26-101500.replay").size()) << first;
  // Taken at once: a second game starting before the first has written
  // anything gets another name.
  EXPECT_TRUE(fs::exists(first));
  const std::string second = newReplayPath(dir);
  // Unless the clock has just turned to the next second.
  if (second.substr(0, second.size() - 9) == first.substr(0, first.size() - 7)) {
    EXPECT_TRUE(second.ends_with("-2.replay")) << second;
  }
  EXPECT_NE(second, first);
}

TEST_F(ReplayFilesTest, OnlyAFileThatCanBeAReplayIsRead) {
  std::ofstream(dir + "/small.replay") << "kestralombardine replay 1 game 1\n";
  EXPECT_EQ(readReplayFile(dir + "/small.replay").bytes, "kestralombardine replay 1 game 1\n");
  EXPECT_EQ(readReplayFile(dir).error, "a folder, not a replay");
  EXPECT_EQ(readReplayFile(dir + "/none").error, "No such file or directory");
  EXPECT_EQ(readReplayFile("/dev/null").error, "not a regular file");
  fs::resize_file(dir + "/small.replay", kReplayLimit + 1);
  const ReplayFile huge = readReplayFile(dir + "/small.replay");
  EXPECT_EQ(huge.error, "too large for a replay: 8388609 bytes, at most 8388608");
  EXPECT_TRUE(huge.bytes.empty());
}

}  // namespace
}  // namespace kl
