/*
 * Tests saving and loading against real files in a temporary folder made for each fixture test.
 * Most tests lay out files directly, call the store, then check the status, the bytes and the full
 * list of names, so a leftover temporary file fails them. A replace must leave either the old save
 * or the new one, whether it fails, meets a full disk or is killed. The rest covers preparing the
 * folder for saves, choosing where it lies, and turning errno values into statuses.
 */
#include "platform/files/file_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "support/child_check.h"
#include "support/full_disk.h"
#include "support/write_protect.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Closes its descriptor at the end of the scope, which also drops a flock held through it, so a
// failed assertion leaves no lock behind.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The mask can only be read by setting it, so it is set to 0 and put back at once. It belongs to
// the whole process, so no other thread should be making files meanwhile.
mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kl-store-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path only
    // after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  // A missing file gives an empty string, the same as an empty file; names() tells the two apart.
  std::string contents(const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Only the named files are in the folder: no temporary file is left behind.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename());
    // A folder is listed in no fixed order, so the names are sorted to compare with a sorted list.
    // Names that begin with a dot are included, which is how leftover saves show.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string dir;
};

TEST_F(FileStoreTest, ReadsWhateverTheCaseOfTheName) {
  FileStore store(dir);
  EXPECT_EQ(store.read("NAM$.DAT", 100).status, FileStatus::notFound);
  write("Nam$.dat", "1,2\r\n\x1a");
  FileRead read = store.read("NAM$.DAT", 100);
  EXPECT_EQ(read.status, FileStatus::ok);
  // The bytes come back raw: neither the CR LF nor the 0x1a at the end is dropped or changed.
  EXPECT_EQ(read.bytes, "1,2\r\n\x1a");
}

TEST_F(FileStoreTest, AFileOverTheLimitIsNotRead) {
  FileStore store(dir);
  write("NAM$.DAT", "");
  // The size is 2^32, which cut to 32 bits would be 0 and pass the limit of 2^20.
  fs::resize_file(dir + "/NAM$.DAT", 1ull << 32);  // sparse: nothing is written
  FileRead read = store.read("NAM$.DAT", 1 << 20);
  EXPECT_EQ(read.status, FileStatus::tooLarge);
  EXPECT_TRUE(read.bytes.empty());
}

TEST_F(FileStoreTest, ReplaceKeepsTheExistingNameAndPermissions) {
  FileStore store(dir);
  write("nam$.dat", "old");
  ::chmod((dir + "/nam$.dat").c_str(), 0600);
  EXPECT_EQ(store.replace("NAM$.DAT", "new").status, FileStatus::ok);
  EXPECT_EQ(contents("nam$.dat"), "new");
  // The name is matched whatever its case, so the save goes into nam$.dat and no second file
  // NAM$.DAT appears beside it.
  EXPECT_EQ(names(), std::vector<std::string>{"nam$.dat"});
  struct stat info {};
  ::stat((dir + "/nam$.dat").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // With no file to match, the name is used as given.
  EXPECT_EQ(store.replace("OTHER.DAT", "x").status, FileStatus::ok);
  EXPECT_EQ(contents("OTHER.DAT"), "x");
}

TEST_F(FileStoreTest, AFailedReplaceLeavesTheOldFileAndNoTemporaryFile) {
  // A folder standing where the file should be cannot be replaced.
  fs::create_directory(dir + "/NAM$.DAT");
  // The file inside makes the folder non-empty, and its contents show afterwards that the failed
  // replace did not touch it.
  write("NAM$.DAT/keep", "saved");
  FileStore store(dir);
  EXPECT_EQ(store.replace("NAM$.DAT", "new").status, FileStatus::ioError);
  EXPECT_EQ(contents("NAM$.DAT/keep"), "saved");
  EXPECT_EQ(names(), std::vector<std::string>{"NAM$.DAT"});
}

TEST_F(FileStoreTest, AMissingFolderIsNamedInFullWithItsReason) {
  FileStore absent(dir + "/gone");
  const FileWrite written = absent.replace("NAM$.DAT", "new");
  EXPECT_EQ(written.status, FileStatus::ioError);
  EXPECT_EQ(written.folder, dir + "/gone");
  EXPECT_EQ(written.reason, "the folder does not exist");
  // A folder given relative to the current one is named from the root, as
  // the current one itself is.
  FileStore relative("./no-such-folder/../gone-too");
  // The ".." is resolved in the text of the path, since no-such-folder does not exist either: what
  // remains is the current folder plus gone-too.
  EXPECT_EQ(relative.replace("NAM$.DAT", "new").folder, (fs::current_path() / "gone-too").string());
  FileStore dotted(dir + "/gone/.");
  EXPECT_EQ(dotted.replace("NAM$.DAT", "new").folder, dir + "/gone");
}

TEST_F(FileStoreTest, AFullDiskIsDiskFullAndTheOldSaveSurvives) {
  write("NAM$.DAT", "saved game");
  FileStore store(dir);
  EXPECT_TRUE(test::holdsOnAFullDisk([&] {
    return store.replace("NAM$.DAT", std::string(1000, 'x')).status == FileStatus::diskFull;
  }));
  EXPECT_EQ(contents("NAM$.DAT"), "saved game");
  EXPECT_EQ(names(), std::vector<std::string>{"NAM$.DAT"});
}

TEST_F(FileStoreTest, AReadOnlyFolderIsWriteProtectedAndTheOldSaveSurvives) {
  write("NAM$.DAT", "saved game");
  FileStore store(dir);
  EXPECT_TRUE(test::holdsInAReadOnlyFolder(dir, [&] {
    const FileWrite written = store.replace("NAM$.DAT", "new");
    // Reading must still work while writing is refused, so the old save is read inside the check
    // as well.
    return written.status == FileStatus::writeProtected && written.folder == dir &&
           written.reason == "permission denied" &&
           store.read("NAM$.DAT", 100).bytes == "saved game";
  }));
  EXPECT_EQ(contents("NAM$.DAT"), "saved game");
  EXPECT_EQ(names(), std::vector<std::string>{"NAM$.DAT"});
}

// Runs the check in a child that an alarm kills after two seconds, so a
// read that would block forever fails the test instead of hanging it.
bool holdsWithinTwoSeconds(const std::function<bool()>& check) {
  return test::holdsInAChild(
      [] {
        ::alarm(2);
        return true;
      },
      check);
}

TEST_F(FileStoreTest, OnlyARegularFileIsReadAndNothingElseCanHoldTheRead) {
  // A FIFO with no writer would block a plain open for ever.
  ASSERT_EQ(::mkfifo((dir + "/NAM$.DAT").c_str(), 0600), 0);
  // The link leads to a device that gives bytes without end, so the kind of file has to be judged
  // by the link's target.
  ASSERT_EQ(::symlink("/dev/zero", (dir + "/ZERO.DAT").c_str()), 0);
  fs::create_directory(dir + "/DIR.DAT");
  FileStore store(dir);
  for (const char* name : {"NAM$.DAT", "ZERO.DAT", "DIR.DAT"}) {
    EXPECT_TRUE(holdsWithinTwoSeconds([&] {
      return store.read(name, 100).status == FileStatus::ioError;
    })) << name;
  }
}

// A save's temporary name is .nam-save- and six letters or digits. Stale1 fits and is removed;
// abcde is too short, abcdefg too long, and ab.def and ab-def have the right length but a wrong
// character.
TEST_F(FileStoreTest, TemporaryFilesOfKilledSavesAreRemovedButNoOthers) {
  write(".nam-save-Stale1", "left by a killed save");
  write(".nam-save-InUse1", "a save in progress");
  write("other.tmp", "not ours");
  // Names a save never makes, though they begin alike: a player's files.
  const std::vector<std::string> players{".nam-save-",       ".nam-save-keepme.txt",
                                         ".nam-save-abcde",  ".nam-save-abcdefg",
                                         ".nam-save-ab.def", ".nam-save-ab-def"};
  for (const std::string& name : players) write(name, "a player's");
  // The lock marks a save in progress. flock locks belong to the opening of the file, so this one
  // also holds against the store's own opening in the same process. It must be kept until replace
  // has returned.
  Fd inUse{::open((dir + "/.nam-save-InUse1").c_str(), O_RDONLY)};
  ASSERT_EQ(::flock(inUse.fd, LOCK_EX), 0);
  std::vector<std::string> expected = players;
  for (const char* name : {".nam-save-InUse1", "NAM$.DAT", "other.tmp"})
    expected.emplace_back(name);
  std::sort(expected.begin(), expected.end());
  // Only root can give a file away. Root could also delete it, so permissions would not spare it:
  // the name fits the pattern and no lock is held, which leaves the owner as the reason to keep
  // it.
  if (::geteuid() == 0) {
    // Another user's file of the same name is not ours to remove.
    write(".nam-save-Theirs", "someone else's");
    ASSERT_EQ(::chown((dir + "/.nam-save-Theirs").c_str(), 65534, 65534), 0);
    expected.emplace_back(".nam-save-Theirs");
    std::sort(expected.begin(), expected.end());
  }
  FileStore store(dir);
  EXPECT_EQ(store.replace("NAM$.DAT", "new").status, FileStatus::ok);
  EXPECT_EQ(names(), expected);
}

TEST_F(FileStoreTest, SavesKilledAtAnyMomentLeaveTheOldOrTheNewSaveAndNoOtherName) {
  write("NAM$.DAT", "old");
  std::mt19937 rng(7);
  for (int trial = 0; trial < 60; ++trial) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FileStore store(dir);
      // The child never leaves this loop, so it cannot run on into the rest of the tests; only the
      // kill ends it. Odd trials write "new" and even ones "old".
      for (;;) store.replace("NAM$.DAT", trial % 2 ? "new" : "old");
    }
    ::usleep(static_cast<useconds_t>(rng() % 3000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Read only after waitpid, when the child is gone and can no longer change the file. An empty
    // or partly written save would equal neither text.
    const std::string saved = contents("NAM$.DAT");
    ASSERT_TRUE(saved == "old" || saved == "new") << saved;
  }
  // Whatever the kills left behind, the next save clears away.
  FileStore store(dir);
  EXPECT_EQ(store.replace("NAM$.DAT", "last").status, FileStatus::ok);
  EXPECT_EQ(names(), std::vector<std::string>{"NAM$.DAT"});
  EXPECT_EQ(contents("NAM$.DAT"), "last");
}

// ---------------------------------------------------------------- folders

TEST_F(FileStoreTest, AFolderForSavesIsMadeWithItsParentsAndHoldsASave) {
  const std::string saves = dir + "/a/b/saves";
  EXPECT_EQ(prepareFolder(saves, 0700), "");
  struct stat info {};
  ASSERT_EQ(::stat(saves.c_str(), &info), 0);
  // The system takes the umask's bits off the mode of a new folder, so the expected mode loses
  // them too.
  EXPECT_EQ(info.st_mode & 0777, 0700u & ~currentUmask());
  // An existing folder is taken as it is.
  EXPECT_EQ(prepareFolder(saves + "/", 0700), "");
  FileStore store(saves);
  EXPECT_EQ(store.replace("NAM$.DAT", "game").status, FileStatus::ok);
  EXPECT_EQ(contents("a/b/saves/NAM$.DAT"), "game");
}

TEST_F(FileStoreTest, AFolderThatCannotHoldSavesIsRefusedWithTheReason) {
  write("file", "x");
  EXPECT_EQ(prepareFolder(dir + "/file", 0777), "Not a directory");
  EXPECT_EQ(prepareFolder(dir + "/file/saves", 0777), "Not a directory");
  EXPECT_EQ(prepareFolder("", 0777), "No such file or directory");
  // Neither a new folder in a read-only one, nor the read-only one itself.
  EXPECT_TRUE(test::holdsInAReadOnlyFolder(dir, [&] {
    // With false as the last argument, an existing folder that cannot be written is accepted, but
    // a missing one still has to be made and is refused.
    return prepareFolder(dir + "/new", 0777) == "Permission denied" &&
           prepareFolder(dir, 0777) == "Permission denied" &&
           prepareFolder(dir + "/new", 0777, false) == "Permission denied" &&
           prepareFolder(dir, 0777, false).empty();
  }));
  EXPECT_FALSE(fs::exists(dir + "/new"));
}

// The first argument counts only as an absolute path; null, empty and relative values fall back to
// the home folder. With no home either, the result is empty.
TEST(DataFolder, XdgDataHomeWhenAbsoluteElseTheHomesLocalShare) {
  EXPECT_EQ(dataFolder("/x/data", "/home/tai"), "/x/data/kestralombardine");
  EXPECT_EQ(dataFolder(nullptr, "/home/tai"), "/home/tai/.local/share/kestralombardine");
  EXPECT_EQ(dataFolder("", "/home/tai"), "/home/tai/.local/share/kestralombardine");
  EXPECT_EQ(dataFolder("relative", "/home/tai"), "/home/tai/.local/share/kestralombardine");
  EXPECT_EQ(dataFolder(nullptr, ""), "");
  EXPECT_EQ(dataFolder(nullptr, nullptr), "");
}

TEST(FileStatusTest, ErrorsMapToTheGamesMessages) {
  // A used-up quota and a file over the size limit count as a full disk, and a read-only file
  // system counts as write protection, like missing permission.
  const std::pair<int, FileStatus> cases[] = {
      {ENOENT, FileStatus::notFound},       {ENOSPC, FileStatus::diskFull},
      {EDQUOT, FileStatus::diskFull},       {EFBIG, FileStatus::diskFull},
      {EACCES, FileStatus::writeProtected}, {EPERM, FileStatus::writeProtected},
      {EROFS, FileStatus::writeProtected},  {EIO, FileStatus::ioError},
  };
  for (const auto& [error, status] : cases) EXPECT_EQ(fileStatusFromErrno(error), status) << error;
}

}  // namespace
}  // namespace kl
