// The built program under a pseudo-terminal: what it draws, how it answers
// Ctrl+C, Ctrl+Z and SIGTERM, and that it leaves the terminal as it found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/escapes.h"
#include "support/captured_sound.h"
#include "support/write_protect.h"
#include "vt_screen.h"

extern char** environ;

namespace kl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The program built beside these tests, unless KL_BINARY names another.
const char* binary() {
  const char* chosen = std::getenv("KL_BINARY");
  return chosen != nullptr ? chosen : KL_BINARY_PATH;
}

// The environment for the program: ours with the given variables replaced.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& o : overrides) {
      if (entry.substr(0, entry.find('=') + 1) == o.substr(0, o.find('=') + 1)) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A fresh directory for the program's files, removed afterwards.
struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kl-pty-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// How the program sits in the terminal's session: as its only program, the
// way a terminal window started for it runs it, or as a job of a shell that
// controls jobs, which is the only place where Ctrl+Z can stop it.
enum class Launch { alone, asShellJob };

// The body of a shell with job control running one job: the job gets a
// process group of its own and the terminal, and the shell ends as the job
// does.
[[noreturn]] void runAsShellJob(const std::function<void()>& job) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    // A process group that is not yet in the foreground may still take the terminal.
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &old);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    job();
    ::_exit(127);
  }
  ::setpgid(child, child);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
}

class PtyProgram {
 public:
  // Signals in `ignored` start out ignored, as under nohup. The program is
  // silent unless `environment` says otherwise.
  explicit PtyProgram(const std::string& term = "xterm-256color",
                      const std::vector<int>& ignored = {}, std::vector<std::string> arguments = {},
                      const std::vector<std::string>& environment = {},
                      Launch launch = Launch::alone, int rows = 25, int cols = 80) {
    // The hall of fame and any save stay in the test's own folder.
    std::vector<std::string> overrides = {"TERM=" + term,
                                          "LC_ALL=C.UTF-8",
                                          "LANG=C.UTF-8",
                                          "KESTRALOMBARDINE_MUTE=1",
                                          "KESTRALOMBARDINE_SAVE_DIR=",
                                          "XDG_DATA_HOME=" + dir_.path + "/data"};
    for (const std::string& e : environment) {
      std::erase_if(overrides, [&](const std::string& o) {
        return o.substr(0, o.find('=') + 1) == e.substr(0, e.find('=') + 1);
      });
      overrides.push_back(e);
    }
    std::vector<std::string> env = environmentWith(overrides);
    std::vector<char*> envp = pointers(env);
    std::string path = binary();
    arguments.insert(arguments.begin(), path);
    std::vector<char*> argv = pointers(arguments);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (::chdir(dir_.path.c_str()) != 0) ::_exit(126);
      for (const int sig : ignored) ::signal(sig, SIG_IGN);
      const auto run = [&] { ::execve(path.c_str(), argv.data(), envp.data()); };
      if (launch == Launch::asShellJob) runAsShellJob(run);
      run();
      ::_exit(127);
    }
  }
  ~PtyProgram() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
  }

  bool started() const { return pid_ > 0; }
  // The terminal's foreground process group: the program itself when it runs
  // as a shell's job.
  pid_t foreground() const { return ::tcgetpgrp(master_); }
  const std::string& folder() const { return dir_.path; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  const test::VtScreen& screen() const { return vt_; }
  // The model terminal the output is fed to, set before any is read.
  void modelTerminal(test::VtScreen vt) { vt_ = std::move(vt); }

  void send(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads output until done() holds or the time runs out.
  bool readUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      if (!readOnce(static_cast<int>(left))) return done();
    }
    return true;
  }

  // The wait status once the program has exited, reading its output
  // meanwhile, or reading nothing, as a terminal that has stopped taking output.
  std::optional<int> waitExit(std::chrono::milliseconds timeout, bool readOutput = true) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        while (readOutput && readOnce(0)) {
        }
        return status_;
      }
      if (readOutput) {
        readOnce(20);
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    return std::nullopt;
  }

  // Waits for the process `job` to stop, reading the output meanwhile; true
  // once it has.
  bool waitStopped(pid_t job, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      if (stopped(job)) {
        while (readOnce(0)) {
        }
        return true;
      }
      readOnce(20);
    }
    return false;
  }

  // Whether the process is stopped by a signal, from its state in /proc.
  static bool stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'T';
  }

  // Changes the window size; the kernel tells the program with SIGWINCH.
  void resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  // The pseudo-terminal's modes as the program left them.
  termios modes() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
  }

  // User plus system CPU time in clock ticks.
  long cpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

 private:
  // One read; false when the other side is closed.
  bool readOnce(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0) return timeoutMs > 0;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    vt_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    return true;
  }

  TempDir dir_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string output_;
  test::VtScreen vt_;
};

bool showsCreditsBox(const test::VtScreen& vt) {
  for (int row = 1; row <= 25; ++row) {
    if (vt.at(row, 18).ch == U'\u2554') return true;  // the box's top-left corner
  }
  return false;
}

bool cooked(const termios& t) {
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

// How the output ends when the game played on the alternate screen: the
// shell's screen given back, then these lines written on it.
std::string shellScreenEnding(const std::vector<std::string>& lines) {
  std::string out(esc::kRestoreFromAlternate);
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

#define REQUIRE_BINARY()                                             \
  do {                                                               \
    if (binary() == nullptr) GTEST_SKIP() << "KL_BINARY is not set"; \
  } while (false)

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_BINARY(); }
  // Waits until the program has taken the terminal and drawn something: the
  // first frame erases the display, with ED 2 or, where the terminal's entry
  // does not list it, from the top left corner down.
  static void waitForFirstScreen(PtyProgram& p) {
    ASSERT_TRUE(p.started());
    const std::string fromHome = std::string(esc::kHome) + std::string(esc::kEraseBelow);
    ASSERT_TRUE(p.readUntil(
        [&] {
          return p.output().find(esc::kEraseDisplay) != std::string::npos ||
                 p.output().find(fromHome) != std::string::npos;
        },
        5s))
        << "the program never took the terminal: " << p.output();
    p.readUntil([] { return false; }, 300ms);
  }
};

TEST_F(PtyTest, FirstScreenShowsTheCreditsBoxAndWaitingCostsNoCpu) {
  PtyProgram p;
  waitForFirstScreen(p);
  if (!p.readUntil([&] { return showsCreditsBox(p.screen()); }, 5s)) {
    GTEST_SKIP() << "the program does not draw the credits box yet";
  }
  EXPECT_TRUE(p.screen().onAlternateScreen());
  EXPECT_TRUE(p.screen().errors().empty()) << p.screen().errors().front();
  EXPECT_FALSE(p.screen().cursorVisible());

  // First during the pause that follows the credits, then waiting for the title's Enter.
  long before = p.cpuTicks();
  p.readUntil([] { return false; }, 1s);
  EXPECT_LT(p.cpuTicks() - before, 5) << "the program should sleep while it pauses";
  if (!p.readUntil([&] { return p.screen().screenContains(U"press ENTER"); }, 10s)) {
    GTEST_SKIP() << "the program does not reach the title's question yet";
  }
  p.readUntil([] { return false; }, 200ms);
  before = p.cpuTicks();
  p.readUntil([] { return false; }, 1s);
  EXPECT_LT(p.cpuTicks() - before, 5) << "the program should sleep while it waits for a key";

  // Ctrl+C also ends a wait for a key.
  p.send("\x03");
  ASSERT_TRUE(p.waitExit(5s).has_value());
  EXPECT_TRUE(p.screen().screenContains(U"*Break*"));
  EXPECT_TRUE(p.output().ends_with(shellScreenEnding({"*Break*", "The game was not saved."})));
}

// A whole session as a player has it: start-up, the main screen, a save with
// the key 8, and the screen left in place with the terminal restored.
TEST_F(PtyTest, PlaysFromTheTitleToTheMainScreenAndSaves) {
  PtyProgram p;
  waitForFirstScreen(p);
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"press ENTER"); }, 10s));
  // The story box in yellow on red (ANSI 11 on 1).
  EXPECT_EQ(p.screen().rowText(4).substr(5, 61),
            U"     It is January 1 1850. You are a small-time trader plying");
  EXPECT_EQ(p.screen().at(4, 6).fg, 11);
  EXPECT_EQ(p.screen().at(4, 6).bg, 1);
  p.send("\r");
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"Enter your first name"); }, 5s));
  p.send("tai\r");
  ASSERT_TRUE(
      p.readUntil([&] { return p.screen().screenContains(U"instructions, TAI? Y/N?"); }, 5s));
  p.send("n\r");
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"resume"); }, 5s));
  p.send("n\r");
  // The first month is in Hong Kong, where Tin Wo asks before the panel is
  // first redrawn: it still shows the date of the new game.
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"WILL YOU PAY ?"); }, 20s));
  EXPECT_EQ(p.screen().rowText(2).substr(0, 47),
            U"\u2551 Date 1 - 1850                KESTRALOMBARDINE");
  EXPECT_EQ(p.screen().rowText(22).substr(63, 16), U"\u2502  EXIT        \u2551");
  p.send("8");
  ASSERT_TRUE(
      p.readUntil([&] { return p.screen().screenContains(U"Do you want to save, Y/N"); }, 5s));
  p.send("y");
  const std::optional<int> status = p.waitExit(5s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  // The shell's screen back as it was, and where the game went.
  const std::string saved = (std::filesystem::canonical(p.folder()) / "NAM$.DAT").string();
  EXPECT_TRUE(p.output().ends_with(shellScreenEnding({"The game is saved in " + saved + "."})))
      << p.output().substr(p.output().size() - 100);
  EXPECT_FALSE(p.screen().onAlternateScreen());
  EXPECT_FALSE(p.screen().screenContains(U"HongKong Warehouse"));
  EXPECT_EQ(p.screen().rowText(1).substr(0, 21), U"The game is saved in ");
  EXPECT_TRUE(p.screen().errors().empty()) << p.screen().errors().front();
  std::ifstream save(p.folder() + "/NAM$.DAT", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(save)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(bytes.starts_with("2,1850,0,0,")) << bytes;
  EXPECT_TRUE(bytes.ends_with("\r\n\x1a")) << bytes;
}

// On the alternate screen, the shell's screen comes back with the last
// words below what it showed; with --keep-screen, or on a terminal whose
// entry has no alternate screen, the last screen stays with them on it.
TEST_F(PtyTest, CtrlCShowsBreakAndRestoresTheTerminal) {
  const struct {
    const char* term;
    std::vector<std::string> arguments;
    bool alternate;
  } cases[] = {
      {"xterm-256color", {}, true},
      {"xterm-256color", {"--keep-screen"}, false},
      {"linux", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.arguments.empty() ? "" : " --keep-screen"));
    PtyProgram p(c.term, {}, c.arguments);
    // The shell's screen, with a prompt on it.
    p.modelTerminal(test::VtScreen(25, 80, true, {}));
    waitForFirstScreen(p);
    EXPECT_EQ(p.screen().onAlternateScreen(), c.alternate);
    EXPECT_FALSE(cooked(p.modes())) << "raw mode while running";
    p.send("\x03");
    const std::optional<int> status = p.waitExit(5s);
    ASSERT_TRUE(status.has_value()) << "still running after Ctrl+C";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130);
    EXPECT_TRUE(p.screen().screenContains(U"*Break*"));
    EXPECT_FALSE(p.screen().onAlternateScreen());
    if (c.alternate) {
      EXPECT_TRUE(p.output().ends_with(shellScreenEnding({"*Break*", "The game was not saved."})));
      EXPECT_EQ(p.screen().rowText(1).substr(0, 7), U"*Break*");
      EXPECT_FALSE(showsCreditsBox(p.screen()));
    } else {
      // *Break* stays where the game wrote it; the closing line goes below
      // the game's 25 rows, and the prompt below that.
      EXPECT_TRUE(p.output().ends_with(std::string(esc::kRestore) + "The game was not saved.\r\n"));
      EXPECT_FALSE(p.screen().alternateScreenUsed());
      EXPECT_TRUE(showsCreditsBox(p.screen()));
      EXPECT_TRUE(p.screen().rowText(24).starts_with(U"The game was not saved.  "));
      EXPECT_EQ(p.screen().row(), 25);
      EXPECT_EQ(p.screen().rowText(25), std::u32string(80, U' '));
    }
    EXPECT_TRUE(p.screen().cursorVisible());
    EXPECT_TRUE(cooked(p.modes()));
  }
}

TEST_F(PtyTest, EndingSignalsRestoreTheTerminalAndKill) {
  for (const int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV}) {
    PtyProgram p;
    waitForFirstScreen(p);
    ::kill(p.pid(), sig);
    const std::optional<int> status = p.waitExit(5s);
    ASSERT_TRUE(status.has_value()) << strsignal(sig);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << strsignal(sig);
    EXPECT_TRUE(p.output().ends_with(esc::kRestoreFromAlternate)) << strsignal(sig);
    EXPECT_TRUE(cooked(p.modes())) << strsignal(sig);
  }
}

// A terminal that stops taking output must not hold the program: Break and
// the ending signals still end it, and the modes are put back. Ctrl+C typed
// at the terminal also discards its pending output; SIGINT sent otherwise
// does not.
TEST_F(PtyTest, BreakAndSignalsEndTheProgramWhileTheTerminalTakesNoOutput) {
  constexpr int kCtrlC = 0;
  for (const int sig : {kCtrlC, SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig == kCtrlC ? "Ctrl+C" : strsignal(sig));
    // Without background erase every repaint is a whole screen of bytes.
    PtyProgram p("screen");
    waitForFirstScreen(p);
    // Repaints that nobody reads fill the terminal's buffer until a write waits.
    for (int i = 0; i < 200; ++i) {
      ::kill(p.pid(), SIGCONT);
      std::this_thread::sleep_for(2ms);
    }
    if (sig == kCtrlC) {
      p.send("\x03");
    } else {
      ::kill(p.pid(), sig);
    }
    const std::optional<int> status = p.waitExit(5s, false);
    ASSERT_TRUE(status.has_value()) << "a waiting write held the program";
    if (sig == SIGTERM) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig);
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130);
    }
    EXPECT_TRUE(cooked(p.modes()));
  }
}

TEST_F(PtyTest, HangupIgnoredAtStartStaysIgnored) {
  PtyProgram p("xterm-256color", {SIGHUP});
  waitForFirstScreen(p);
  ::kill(p.pid(), SIGHUP);
  EXPECT_FALSE(p.waitExit(300ms).has_value()) << "nohup must keep the program running";
}

TEST_F(PtyTest, CtrlZStopsWithTheTerminalRestoredAndResumeRepaints) {
  PtyProgram p("xterm-256color", {}, {}, {}, Launch::asShellJob);
  waitForFirstScreen(p);
  const pid_t game = p.foreground();
  ASSERT_NE(game, p.pid()) << "the program runs as the shell's job";
  p.send("\x1a");
  ASSERT_TRUE(p.waitStopped(game, 5s));
  EXPECT_TRUE(p.output().ends_with(esc::kRestoreFromAlternate));
  EXPECT_FALSE(p.screen().onAlternateScreen()) << "the shell's screen while stopped";
  EXPECT_TRUE(cooked(p.modes()));

  const std::size_t stoppedAt = p.output().size();
  ::kill(game, SIGCONT);
  EXPECT_TRUE(p.readUntil(
      [&] { return p.output().find(esc::kEraseDisplay, stoppedAt) != std::string::npos; }, 5s))
      << "no repaint after resuming";
  p.readUntil([] { return false; }, 200ms);
  EXPECT_FALSE(cooked(p.modes())) << "raw mode again";
  EXPECT_TRUE(p.screen().onAlternateScreen()) << "the game's screen again";
  EXPECT_EQ(p.screen().scrolls(), 0) << "the screens change whole; nothing scrolls";
  EXPECT_TRUE(p.screen().errors().empty()) << p.screen().errors().front();
}

// Where no shell could continue it, as in a terminal window started for the
// game alone, Ctrl+Z must not stop it for good: it plays on.
TEST_F(PtyTest, CtrlZWithNoShellToContinueTheGameKeepsPlaying) {
  PtyProgram p;
  waitForFirstScreen(p);
  p.send("\x1a");
  p.readUntil([] { return false; }, 500ms);
  EXPECT_FALSE(PtyProgram::stopped(p.pid())) << "stopped with nothing to continue it";
  EXPECT_FALSE(cooked(p.modes())) << "raw mode again";
  p.send("\x03");
  const std::optional<int> status = p.waitExit(5s);
  ASSERT_TRUE(status.has_value()) << "no longer answers Ctrl+C";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130);
}

TEST_F(PtyTest, TooSmallTerminalWaitsWithAMessageThenRepaints) {
  PtyProgram p;
  waitForFirstScreen(p);
  p.resize(24, 80);
  EXPECT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"80x25"); }, 5s));
  const long before = p.cpuTicks();
  p.readUntil([] { return false; }, 300ms);
  EXPECT_LT(p.cpuTicks() - before, 3) << "the wait sleeps";
  p.resize(25, 80);
  EXPECT_TRUE(p.readUntil([&] { return !p.screen().screenContains(U"80x25"); }, 5s))
      << "no repaint once the terminal is large enough";
}

// A terminal too small at start is asked to grow. One that does (as xterm
// and the VTE terminals do) shows the game at once and gets its old size
// back at the end; one that ignores the request gets the message, as a
// terminal that shrinks later does.
TEST_F(PtyTest, TooSmallTerminalAtStartIsAskedToGrowAndGetsItsSizeBack) {
  const std::string grow = "\x1b[8;25;80t";
  const std::string shrinkBack = "\x1b[8;24;80t";
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "grows" : "ignores the request");
    PtyProgram p("xterm-256color", {}, {}, {}, Launch::alone, 24, 80);
    ASSERT_TRUE(p.readUntil([&] { return p.output().find(grow) != std::string::npos; }, 5s))
        << p.output();
    if (answers) {
      p.resize(25, 80);
      ASSERT_TRUE(p.readUntil([&] { return showsCreditsBox(p.screen()); }, 5s));
      EXPECT_FALSE(p.screen().screenContains(U"80x25")) << "no message once it has grown";
    } else {
      ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"80x25"); }, 5s));
      p.resize(25, 80);
      ASSERT_TRUE(p.readUntil([&] { return showsCreditsBox(p.screen()); }, 5s));
    }
    p.send("\x03");
    ASSERT_TRUE(p.waitExit(5s).has_value());
    // The old size asked for again as the terminal is given back.
    EXPECT_NE(p.output().find(shrinkBack + std::string(esc::kRestoreFromAlternate)),
              std::string::npos);
    const std::vector<std::pair<int, int>> asked{{25, 80}, {24, 80}};
    EXPECT_EQ(p.screen().sizeRequests(), asked);
    EXPECT_TRUE(p.screen().errors().empty()) << p.screen().errors().front();
  }
}

// Ctrl+Z gives the shell its screen but leaves the grown size, which the
// game plays on in when continued; the end gives the old size back.
TEST_F(PtyTest, AGrownTerminalKeepsItsSizeWhileTheGameIsStopped) {
  const std::string shrinkBack = "\x1b[8;24;80t";
  PtyProgram p("xterm-256color", {}, {}, {}, Launch::asShellJob, 24, 80);
  ASSERT_TRUE(
      p.readUntil([&] { return p.output().find("\x1b[8;25;80t") != std::string::npos; }, 5s));
  p.resize(25, 80);
  ASSERT_TRUE(p.readUntil([&] { return showsCreditsBox(p.screen()); }, 5s));
  const pid_t game = p.foreground();
  p.send("\x1a");
  ASSERT_TRUE(p.waitStopped(game, 5s));
  EXPECT_EQ(p.output().find(shrinkBack), std::string::npos);
  ::kill(game, SIGCONT);
  p.readUntil([] { return false; }, 300ms);
  EXPECT_FALSE(p.screen().screenContains(U"80x25")) << "played on at the grown size";
  p.send("\x03");
  ASSERT_TRUE(p.waitExit(5s).has_value());
  EXPECT_NE(p.output().find(shrinkBack), std::string::npos);
}

// A terminal of the right size is asked for nothing, then or later.
TEST_F(PtyTest, ALargeEnoughTerminalIsNeverAskedToResize) {
  PtyProgram p;
  waitForFirstScreen(p);
  p.resize(24, 80);
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"80x25"); }, 5s));
  p.resize(25, 80);
  p.send("\x03");
  ASSERT_TRUE(p.waitExit(5s).has_value());
  EXPECT_TRUE(p.screen().sizeRequests().empty());
}

// A key typed while the message hides the question answers nothing: the
// player could not see what it would answer.
TEST_F(PtyTest, KeysTypedWhileTheTerminalIsTooSmallAnswerNothing) {
  PtyProgram p;
  waitForFirstScreen(p);
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"press ENTER"); }, 10s));
  p.resize(24, 80);
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"80x25"); }, 5s));
  p.send("\r");
  p.readUntil([] { return false; }, 200ms);
  p.resize(25, 80);
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"press ENTER"); }, 5s));
  p.readUntil([] { return false; }, 500ms);
  EXPECT_FALSE(p.screen().screenContains(U"Enter your first name"));
  p.send("\r");
  EXPECT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"Enter your first name"); }, 5s))
      << "a key typed once the question shows again answers it";
}

// A dumb terminal, and one whose entry positions the cursor otherwise (the
// VT52's ESC Y), cannot show the game.
TEST_F(PtyTest, TerminalWithoutCursorAddressingIsRefused) {
  for (const std::string term : {"dumb", "vt52"}) {
    SCOPED_TRACE(term);
    PtyProgram p(term);
    ASSERT_TRUE(p.started());
    const std::optional<int> status = p.waitExit(5s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    EXPECT_NE(p.output().find("cannot position the cursor"), std::string::npos) << p.output();
    EXPECT_NE(p.output().find(term), std::string::npos) << p.output();
    EXPECT_EQ(p.output().find('\x1b'), std::string::npos) << "nothing sent to the terminal";
  }
}

TEST_F(PtyTest, ColourlessTerminalGetsNoColourCodesAndEightColoursGetBold) {
  {
    // vt100 lists neither colours, ech, civis and cnorm, nor clear as ED 2.
    PtyProgram p("vt100");
    p.modelTerminal(test::VtScreen(
        25, 80, false,
        {.eraseCharacters = true, .cursorVisibility = true, .eraseDisplay = true, .colors = true}));
    waitForFirstScreen(p);
    ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"press ENTER"); }, 10s));
    for (const int v : p.screen().sgrValues()) {
      EXPECT_TRUE(v == 0 || v == 5 || v == 7) << "SGR " << v << " on a terminal without colour";
    }
    EXPECT_TRUE(p.screen().at(4, 6).reverse) << "the story box on red shows in reverse";
    p.send("\r");
    ASSERT_TRUE(
        p.readUntil([&] { return p.screen().screenContains(U"Enter your first name"); }, 5s));
    // The line being typed shows the cursor, here without DECTCEM.
    p.send("QZ");
    ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"QZ"); }, 5s));
    p.send("\x03");
    ASSERT_TRUE(p.waitExit(5s).has_value());
    EXPECT_TRUE(p.output().ends_with(std::string(esc::kRestoreShownCursor) +
                                     "The game was not saved.\r\n"));
    EXPECT_TRUE(p.screen().errors().empty()) << p.screen().errors().front();
  }
  PtyProgram p("xterm-256color", {}, {"--colors", "8"});
  waitForFirstScreen(p);
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"press ENTER"); }, 10s));
  for (const int v : p.screen().sgrValues()) EXPECT_FALSE(v >= 90 && v <= 97) << "SGR " << v;
  // The story box's yellow on red as bold brown (ANSI 3) on red.
  EXPECT_EQ(p.screen().at(4, 6).fg, 3);
  EXPECT_TRUE(p.screen().at(4, 6).bold);
  EXPECT_EQ(p.screen().at(4, 6).bg, 1);
}

// NO_COLOR, set and not empty, is --colors 0; --colors still decides.
TEST_F(PtyTest, NoColorSendsNoColourUnlessColoursAreAskedFor) {
  {
    PtyProgram p("xterm-256color", {}, {}, {"NO_COLOR=1"});
    p.modelTerminal(test::VtScreen(25, 80, true, {.colors = true}));
    waitForFirstScreen(p);
    ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"press ENTER"); }, 10s));
    EXPECT_TRUE(p.screen().errors().empty()) << p.screen().errors().front();
    EXPECT_TRUE(p.screen().at(4, 6).reverse) << "the story box on red shows in reverse";
  }
  PtyProgram p("xterm-256color", {}, {"--colors", "16"}, {"NO_COLOR=1"});
  waitForFirstScreen(p);
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"press ENTER"); }, 10s));
  EXPECT_EQ(p.screen().at(4, 6).fg, 11) << "yellow as bright brown, SGR 93";
  EXPECT_EQ(p.screen().at(4, 6).bg, 1);
}

// An ALSA configuration whose default device writes raw samples to a file.
struct CaptureConfig {
  TempDir dir;
  std::string samples = dir.path + "/sound.raw";
  std::string config = dir.path + "/asoundrc";
  CaptureConfig() {
    std::ofstream(config) << test::captureAsoundrc("!default", "\"" + samples + "\"");
  }
  std::vector<std::string> environment(const char* mute = "") const {
    return {"ALSA_CONFIG_PATH=" + config, std::string("KESTRALOMBARDINE_MUTE=") + mute};
  }
  bool deviceOpened() const { return std::filesystem::exists(samples); }
  // The 48000 Hz signed 16-bit samples played so far.
  std::vector<std::int16_t> played() const { return test::capturedSamples(samples); }
};

TEST_F(PtyTest, AnswerKeyClicksThroughTheDefaultSoundDevice) {
  CaptureConfig capture;
  PtyProgram p("xterm-256color", {}, {}, capture.environment());
  waitForFirstScreen(p);
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"press ENTER"); }, 10s));
  // No tone yet, so the sound library is not even asked for the device.
  EXPECT_FALSE(capture.deviceOpened());
  p.send("\r");
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"Enter your first name"); }, 5s));
  p.send("tai\r");
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"Y/N?"); }, 5s));
  p.send("n\r");
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"resume"); }, 5s));
  p.send("n\r");
  // The first month's first question, Tin Wo's in Hong Kong.
  ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(U"WILL YOU PAY ?"); }, 20s));
  p.send("8");
  ASSERT_TRUE(
      p.readUntil([&] { return p.screen().screenContains(U"Do you want to save, Y/N"); }, 5s));
  // A key answered within a millisecond of the last click would sound joined to it.
  p.readUntil([] { return false; }, 100ms);
  p.send("n");
  ASSERT_TRUE(p.waitExit(5s).has_value());
  // The key 8 sounds 1000 Hz for a tenth of a tick (264 frames at 48000 Hz);
  // a news siren may have sounded before it.
  bool clicked = false;
  std::string heard;
  const std::vector<std::int16_t> played = capture.played();
  for (const auto& [start, frames] : test::sounding(played)) {
    const double hertz = test::frequency(played, start, frames);
    clicked = clicked || (frames >= 262 && frames <= 266 && hertz > 980 && hertz < 1020);
    heard += " " + std::to_string(frames) + " frames at " + std::to_string(hertz) + " Hz;";
  }
  EXPECT_TRUE(capture.deviceOpened());
  EXPECT_TRUE(clicked) << "heard:" << heard;
}

TEST_F(PtyTest, MuteOptionAndVariableLeaveTheSoundDeviceClosed) {
  for (const bool option : {true, false}) {
    CaptureConfig capture;
    PtyProgram p("xterm-256color", {},
                 option ? std::vector<std::string>{"--mute"} : std::vector<std::string>{},
                 capture.environment(option ? "" : "1"));
    waitForFirstScreen(p);
    p.send("\x03");
    ASSERT_TRUE(p.waitExit(5s).has_value());
    EXPECT_FALSE(capture.deviceOpened()) << (option ? "--mute" : "KESTRALOMBARDINE_MUTE=1");
  }
}

// The program run without a terminal: its exit status and what it printed.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// `environment`: variables set for the program, as NAME=VALUE.
// Standard output to a pipe, or to the file `output` names (such as /dev/full).
Outcome runWithoutTerminal(std::vector<std::string> arguments,
                           const std::vector<std::string>& environment = {},
                           const char* output = nullptr) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  std::string path = binary();
  arguments.insert(arguments.begin(), path);
  std::vector<char*> argv = pointers(arguments);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(output != nullptr ? ::open(output, O_WRONLY) : out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (const std::string& e : environment) {
      ::setenv(e.substr(0, e.find('=')).c_str(), e.substr(e.find('=') + 1).c_str(), 1);
    }
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome outcome;
  // Small outputs: each fits in a pipe, so reading one after the other is safe.
  for (const auto& [fd, text] :
       {std::pair{out[0], &outcome.out}, std::pair{err[0], &outcome.err}}) {
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text->append(buffer, std::size_t(n));
    ::close(fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(TerminalProgram, HelpVersionAndWrongOptionsNeedNoTerminal) {
  REQUIRE_BINARY();
  const Outcome help = runWithoutTerminal({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: kestralombardine")) << help.out;
  EXPECT_NE(help.out.find("130"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const Outcome version = runWithoutTerminal({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("kestralombardine ")) << version.out;
  const Outcome wrong = runWithoutTerminal({"--colour", "8"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "kestralombardine: unknown option '--colour' (see --help)\n");
}

// Output that cannot be written is a failure that says so.
TEST(TerminalProgram, OutputThatCannotBeWrittenFailsWithALine) {
  REQUIRE_BINARY();
  TempDir data;
  for (const char* option : {"--help", "--version", "--scores"}) {
    const Outcome outcome =
        runWithoutTerminal({option}, {"XDG_DATA_HOME=" + data.path}, "/dev/full");
    EXPECT_EQ(outcome.status, 1) << option;
    EXPECT_EQ(outcome.err, "kestralombardine: cannot write the output: No space left on device\n")
        << option;
  }
}

TEST(TerminalProgram, StdinThatIsNoTerminalIsRefused) {
  REQUIRE_BINARY();
  const Outcome outcome = runWithoutTerminal({});
  EXPECT_GT(outcome.status, 0);  // exited, and not with 0
  EXPECT_NE(outcome.err.find("terminal"), std::string::npos) << outcome.err;
}

// The hall of fame needs no terminal: the ten best, the earliest first; a
// damaged file is passed over with one line.
TEST(TerminalProgram, ACastIsNeverWrittenOverItsReplay) {
  REQUIRE_BINARY();
  TempDir dir;
  const std::string replay = dir.path + "/game.replay";
  const std::string bytes = "kestralombardine replay 1 game 1.0.0\np\\0d+500\n";
  std::ofstream(replay, std::ios::binary) << bytes;
  std::filesystem::create_symlink(replay, dir.path + "/link.replay");
  for (const std::string& cast : {replay, dir.path + "/link.replay"}) {
    const Outcome over = runWithoutTerminal({"--replay", replay, "--cast", cast});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err, "kestralombardine: " + cast +
                            ": is the replay itself: the cast goes into another file\n");
  }
  std::ifstream in(replay, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  const Outcome made = runWithoutTerminal({"--replay", replay, "--cast", dir.path + "/game.cast"});
  EXPECT_EQ(made.status, 0) << made.err;
  std::ifstream cast(dir.path + "/game.cast");
  std::string header;
  std::getline(cast, header);
  EXPECT_TRUE(header.starts_with("{\"version\": 2, \"width\": 80, \"height\": 25")) << header;
  // A pipe that nobody reads, a device: refused at once rather than waited on.
  const std::string fifo = dir.path + "/pipe.cast";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {fifo, std::string("/dev/null")}) {
    const Outcome refused = runWithoutTerminal({"--replay", replay, "--cast", target});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "kestralombardine: " + target +
                               ": is not a regular file: the cast goes into a file\n");
  }
}

// A replay the game does not follow: exit status 3 and one sentence naming
// what the game asked for and what the replay holds next, with its line.
TEST(TerminalProgram, AReplayTheGameDoesNotFollowIsToldInOneSentence) {
  REQUIRE_BINARY();
  TempDir dir;
  const std::string replay = dir.path + "/edited.replay";
  // This version's replay, so that only the edit parts it from the game.
  const std::string version = runWithoutTerminal({"--version"}).out;
  const std::string number = version.substr(17, version.find('\n') - 17);
  std::ofstream(replay, std::ios::binary)
      << "kestralombardine replay 1 game " << number << "\nc100 p\\0d+250\n";
  const Outcome outcome = runWithoutTerminal({"--verify", replay});
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "kestralombardine: " + replay +
                             ": line 2: the game polls the keyboard, but the replay's next "
                             "event is a clock reading of 100\n");
}

TEST(TerminalProgram, ScoresPrintTheTenBestWithoutATerminal) {
  REQUIRE_BINARY();
  TempDir data;
  const std::vector<std::string> env = {"XDG_DATA_HOME=" + data.path, "LC_ALL=C.UTF-8"};
  const std::string empty =
      "The hall of fame is empty: retire a millionaire in Hong Kong to enter it.\n";
  const Outcome none = runWithoutTerminal({"--scores"}, env);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "");
  EXPECT_EQ(none.out, empty);

  const std::string file = data.path + "/kestralombardine/hall-of-fame";
  std::filesystem::create_directory(data.path + "/kestralombardine");
  {
    std::ofstream hall(file);
    for (int i = 12; i >= 1; --i) hall << 1850 + i << "\t1\t1e+06\tCAPTAIN " << i << "\n";
  }
  const Outcome listed = runWithoutTerminal({"--scores"}, env);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  std::istringstream lines(listed.out);
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) shown.push_back(line);
  ASSERT_EQ(shown.size(), 12u) << listed.out;
  EXPECT_EQ(shown[2], " 1. January 1851  $1,000,000  CAPTAIN 1");
  EXPECT_EQ(shown[11], "10. January 1860  $1,000,000  CAPTAIN 10");

  std::ofstream(file, std::ios::app) << "1850\t1\t1e+06\t\x1b]0;owned\x07\n";
  const Outcome damaged = runWithoutTerminal({"--scores"}, env);
  EXPECT_EQ(damaged.status, 0);
  EXPECT_EQ(damaged.out, empty);
  EXPECT_EQ(damaged.err, "kestralombardine: the hall of fame " + file +
                             " is ignored: line 13 is not a retirement\n");
}

// A write killed between naming its temporary and renaming it leaves the
// temporary behind. The next start removes those, in the save folder and
// beside the hall of fame, and so does --scores; one that a game still
// writes (it holds the temporary locked) stays.
TEST(TerminalProgram, StaleTemporariesGoAtStartAndWithScoresButNotOnesInUse) {
  REQUIRE_BINARY();
  for (const bool scores : {true, false}) {
    SCOPED_TRACE(scores ? "--scores" : "a game's start");
    TempDir saves, data;
    const std::string hall = data.path + "/kestralombardine";
    std::filesystem::create_directory(hall);
    std::vector<std::string> folders{hall};
    if (!scores) folders.push_back(saves.path);
    std::vector<int> locks;
    for (const std::string& folder : folders) {
      std::ofstream(folder + "/.nam-save-Stale1") << "left by a killed write";
      std::ofstream(folder + "/.nam-save-InUse1") << "a write in progress";
      locks.push_back(::open((folder + "/.nam-save-InUse1").c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
    }
    const std::vector<std::string> env{"XDG_DATA_HOME=" + data.path};
    if (scores) {
      EXPECT_EQ(runWithoutTerminal({"--scores"}, env).status, 0);
    } else {
      PtyProgram p("xterm-256color", {}, {"--save-dir", saves.path}, env);
      ASSERT_TRUE(p.readUntil([&] { return showsCreditsBox(p.screen()); }, 5s));
      p.send("\x03");
      ASSERT_TRUE(p.waitExit(5s).has_value());
    }
    for (const std::string& folder : folders) {
      SCOPED_TRACE(folder);
      EXPECT_FALSE(std::filesystem::exists(folder + "/.nam-save-Stale1"));
      EXPECT_TRUE(std::filesystem::exists(folder + "/.nam-save-InUse1"));
    }
    for (const int fd : locks) ::close(fd);
  }
}

TEST(TerminalProgram, ASaveFolderThatCannotBeUsedIsRefusedBeforeTheTerminal) {
  REQUIRE_BINARY();
  TempDir dir;
  const std::string file = dir.path + "/file";
  std::ofstream(file) << "x";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string refused;
  } cases[] = {
      {{"--save-dir", file + "/saves"}, {}, file + "/saves"},
      {{"--save-dir=" + file}, {}, file},
      {{}, {"KESTRALOMBARDINE_SAVE_DIR=" + file}, file},
      {{"--xdg-save-dir"}, {"XDG_DATA_HOME=" + file}, file + "/kestralombardine"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = runWithoutTerminal(c.args, c.env);
    EXPECT_EQ(outcome.status, 2) << c.refused;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              "kestralombardine: cannot keep saves in '" + c.refused + "': Not a directory\n");
  }
  // A missing one is made, before the program finds it has no terminal.
  const Outcome made = runWithoutTerminal({"--save-dir", dir.path + "/new/saves"});
  EXPECT_EQ(made.status, 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path + "/new/saves"));
  // A read-only one is taken as the current folder is: the game would resume
  // from it (here the program goes on to find it has no terminal). The test's
  // folder is opened to the user the check runs as.
  ::chmod(dir.path.c_str(), 0755);
  EXPECT_TRUE(test::holdsInAReadOnlyFolder(dir.path + "/new/saves", [&] {
    const Outcome taken = runWithoutTerminal({"--save-dir", dir.path + "/new/saves"});
    return taken.status == 1 && taken.err.find("terminal") != std::string::npos;
  }));
}

// A rich captain resumed from a save folder retires: the data folder is made
// for the user alone and holds the retirement. Where it cannot be, the game
// plays as before and says why once the terminal is given back.
// A file size limit (ulimit -f) below the first write: the recording and the
// save fail like writes on a full disk, and the game goes on to its end.
// A player's replays folder past its 50: the oldest go once the game shows
// (its first frame waits for none of that), but for the hall of fame's.
TEST_F(PtyTest, TheOldestReplaysGoButTheHallOfFamesStay) {
  TempDir data;
  const std::filesystem::path folder = data.path + "/kestralombardine/replays";
  std::filesystem::create_directories(folder);
  const auto now = std::filesystem::file_time_type::clock::now();
  std::vector<std::string> names;
  for (int n = 0; n < 60; ++n) {
    names.push_back("2026-01-01-1200" + std::to_string(10 + n) + ".replay");
    std::ofstream(folder / names.back()) << "kestralombardine replay 1 game 1.0\n";
    std::filesystem::last_write_time(folder / names.back(), now - std::chrono::hours(60 - n));
  }
  std::ofstream(data.path + "/kestralombardine/hall-of-fame")
      << "1851\t3\t2e+06\tTAI\t" << (folder / names[0]).string() << "\n";
  PtyProgram p("xterm-256color", {}, {}, {"XDG_DATA_HOME=" + data.path});
  waitForFirstScreen(p);
  p.send("\x03");
  ASSERT_TRUE(p.waitExit(5s).has_value());
  // The game's own replay and the newest 49 before it, and the hall of fame's.
  std::size_t left = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++left;
  EXPECT_EQ(left, 51u);
  EXPECT_TRUE(std::filesystem::exists(folder / names[0]));
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(std::filesystem::exists(folder / names[n])) << n;
  EXPECT_TRUE(std::filesystem::exists(folder / names[11]));
}

TEST_F(PtyTest, AFileSizeLimitFailsWritesWithoutEndingTheGame) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 16;
  // Only the program's fork inherits the limit; it is the test's own again at once.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  PtyProgram p;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  const std::pair<const char32_t*, const char*> steps[] = {
      {U"press ENTER", "\r"},   {U"Enter your first name", "tai\r"},
      {U"instructions", "n\r"}, {U"resume", "n\r"},
      {U"WILL YOU PAY ?", "8"}, {U"Do you want to save, Y/N", "y"},
      {U"file too large", "8"}, {U"Do you want to save, Y/N", "n"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(step.first); }, 15s))
        << step.second << p.output();
    p.send(step.second);
  }
  const std::optional<int> status = p.waitExit(5s);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(cooked(p.modes()));
  EXPECT_TRUE(p.screen().screenContains(U"the game is not recorded in full"));
}

TEST_F(PtyTest, ARetirementEntersTheHallOfFameOrSaysWhyAfterTheGame) {
  // Both games at once, each waited for in turn: the siren takes its time.
  std::unique_ptr<PtyProgram> games[2];
  for (const bool usable : {true, false}) {
    games[usable] = std::make_unique<PtyProgram>(
        "xterm-256color", std::vector<int>{}, std::vector<std::string>{"--save-dir", "saves"},
        usable ? std::vector<std::string>{} : std::vector<std::string>{"XDG_DATA_HOME=/dev/null"});
    PtyProgram& p = *games[usable];
    std::filesystem::create_directories(p.folder() + "/saves");
    std::ofstream(p.folder() + "/saves/NAM$.DAT", std::ios::binary)
        << "3,1851,0,0,15000,0,0,1300,0,0,150,0,0,10,0,2000000,0,1,50,0\r\n\x1a";
  }
  const std::pair<const char32_t*, const char*> steps[] = {
      {U"press ENTER", "\r"}, {U"Enter your first name", "tai\r"}, {U"instructions", "n\r"},
      {U"resume", "y\r"},     {U"DO YOU WISH TO RETIRE", "y\r"},   {U"PLAY AGAIN", "n\r"},
  };
  for (const auto& step : steps) {
    for (const auto& p : games) {
      ASSERT_TRUE(p->readUntil([&] { return p->screen().screenContains(step.first); }, 15s))
          << step.second;
      p->send(step.second);
    }
  }
  for (const bool usable : {true, false}) {
    SCOPED_TRACE(usable ? "usable" : "unusable");
    PtyProgram& p = *games[usable];
    const std::optional<int> status = p.waitExit(5s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const std::string after = p.output().substr(p.output().rfind(esc::kRestoreFromAlternate));
    if (usable) {
      EXPECT_EQ(after, shellScreenEnding({"The game was not saved."}));
      std::ifstream hall(p.folder() + "/data/kestralombardine/hall-of-fame");
      const std::string line((std::istreambuf_iterator<char>(hall)), {});
      // Beside the retirement, its game's replay, which plays to the same
      // fortune: --verify says so. But the game resumed a save made by hand,
      // which no kept replay wrote: --scores does not mark it verified.
      const std::string entry = "1851\t4\t2e+06\tTAI\t";
      const std::string replays = p.folder() + "/data/kestralombardine/replays/";
      ASSERT_EQ(line.substr(0, entry.size() + replays.size()), entry + replays) << line;
      ASSERT_TRUE(line.ends_with(".replay\n")) << line;
      const std::string replay = line.substr(entry.size(), line.size() - entry.size() - 1);
      const auto run = [&](const std::string& args) {
        const std::string command =
            "XDG_DATA_HOME='" + p.folder() + "/data' '" + binary() + "' " + args;
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
          char buffer[512];
          for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
          ::pclose(pipe);
        }
        return out;
      };
      EXPECT_EQ(run("--verify '" + replay + "'"),
                "retired in 4-1851: cash 2000000, bank 0, debt 0, net worth 2000000\n");
      const std::string scores = run("--scores");
      EXPECT_NE(scores.find("TAI\n"), std::string::npos) << scores;
      EXPECT_EQ(scores.find("(replay verified)"), std::string::npos) << scores;
      struct stat info {};
      ASSERT_EQ(::stat((p.folder() + "/data/kestralombardine").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0700u);
    } else {
      EXPECT_NE(after.find("kestralombardine: the retirement is not in the hall of fame "
                           "/dev/null/kestralombardine/hall-of-fame: Not a directory"),
                std::string::npos)
          << after;
      // Nor can its replay be kept: the game played all the same.
      EXPECT_NE(after.find("kestralombardine: the game is not recorded in "
                           "/dev/null/kestralombardine/replays: Not a directory"),
                std::string::npos)
          << after;
    }
  }
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// A game played on the terminal is recorded in the data folder; watched, it
// plays again to its last screen, which stays until a key, and the shell's
// screen is told how it ended; cut short, it says so; q ends it at once;
// and a file that is no replay is refused before the terminal is taken.
TEST_F(PtyTest, AGameRecordedIsWatchedAgainOnTheTerminal) {
  std::string replay;
  {
    PtyProgram p;
    const std::pair<const char32_t*, const char*> steps[] = {
        {U"press ENTER", "\r"},   {U"Enter your first name", "tai\r"},
        {U"instructions", "n\r"}, {U"resume", "n\r"},
        {U"WILL YOU PAY ?", "8"}, {U"Do you want to save", "n"},
    };
    for (const auto& step : steps) {
      ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(step.first); }, 20s))
          << step.second;
      p.send(step.second);
    }
    ASSERT_TRUE(p.waitExit(5s).has_value());
    const std::string folder = p.folder() + "/data/kestralombardine/replays";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      replay.assign(std::istreambuf_iterator<char>(in), {});
    }
  }
  ASSERT_TRUE(replay.starts_with("kestralombardine replay 1 game ")) << replay;
  const std::string cut = replay.substr(0, replay.find('\n', replay.find('\n') + 1) + 1);
  const std::string restore(esc::kRestore), restoreAlternate(esc::kRestoreFromAlternate);
  const std::string played = "End of the replay: quit in ";
  const std::string cutShort = "End of the replay: cut short before the first month.\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> arguments;
    const char* keys;  // typed once the game shows
    const char32_t* shown;
    std::string ending;  // how the output ends, up to the result's sums
  };
  const Case cases[] = {
      {"to the end",
       replay,
       {"--speed", "0", "--keep-screen"},
       "x",
       U"Financial Statement",
       restore + played},
      {"to the end, alternate screen",
       replay,
       {"--speed", "0"},
       "x",
       U"Financial Statement",
       restoreAlternate + played},
      {"cut short",
       cut,
       {"--speed", "0", "--keep-screen"},
       "x",
       U"The recording ends here.",
       restore + cutShort},
      {"cut short, alternate screen",
       cut,
       {"--speed", "0"},
       "x",
       U"The recording ends here.",
       restoreAlternate + "The recording ends here.\r\n" + cutShort},
      // In the credits' pause, before the title asks for Enter.
      {"ended with q", replay, {"--keep-screen"}, "q", nullptr, restore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = dir.path + "/game.replay";
    std::ofstream(file, std::ios::binary) << c.bytes;
    std::vector<std::string> arguments = {"--replay", file};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    PtyProgram p("xterm-256color", {}, arguments);
    if (c.shown != nullptr) {
      ASSERT_TRUE(p.readUntil([&] { return p.screen().screenContains(c.shown); }, 20s));
      // The last screen stays until a key, even at the fastest speed.
      EXPECT_FALSE(p.waitExit(500ms).has_value());
      EXPECT_TRUE(p.screen().screenContains(c.shown));
    } else {
      waitForFirstScreen(p);
    }
    p.send(c.keys);
    const std::optional<int> status = p.waitExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    if (c.shown == nullptr) {
      EXPECT_TRUE(showsCreditsBox(p.screen()));
      EXPECT_FALSE(p.screen().screenContains(U"press ENTER"));
    } else if (c.arguments.back() == "--keep-screen") {
      EXPECT_TRUE(p.screen().screenContains(c.shown));
    }
    const std::size_t at = p.output().rfind(c.ending);
    EXPECT_NE(at, std::string::npos) << p.output().substr(p.output().size() - 200);
    if (at != std::string::npos) {
      const std::string rest = p.output().substr(at + c.ending.size());
      EXPECT_TRUE(rest.empty() || (rest.ends_with(".\r\n") && rest.find('\n') == rest.size() - 1))
          << rest;
    }
    EXPECT_TRUE(cooked(p.modes()));
  }
  // Nothing of the terminal is touched for a file that is no replay.
  TempDir dir;
  const std::string file = dir.path + "/damaged.replay";
  std::ofstream(file, std::ios::binary) << replay.substr(0, replay.size() - 1);
  PtyProgram p("xterm-256color", {}, {"--replay", file});
  const std::optional<int> status = p.waitExit(5s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  EXPECT_EQ(p.output().find('\x1b'), std::string::npos) << p.output();
  EXPECT_NE(p.output().find(": truncated: line "), std::string::npos) << p.output();
}

}  // namespace
}  // namespace kl
