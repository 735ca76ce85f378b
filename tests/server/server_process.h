/*
 * Runs the server program as a child process and supplies the replays and folders that tests feed
 * it. ServerProcess spawns the child with its standard error on a pipe, and a reader thread copies
 * that pipe into log_ while the constructor waits there for the line that tells the port. The
 * thread and the callers share log_ and ended_ under mutex_, and changed_ signals each change.
 * Stopping has a fixed order: the child ends first, which closes the pipe, and only then can the
 * reader be joined.
 */
#pragma once
// The real kestralombardine-server started for a test on a free loopback
// port, its standard error kept; stopped with SIGTERM at the end.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program; it is passed on so that the child inherits the
// test's environment.
extern char** environ;

namespace kl::server::testing {

// The environment variable takes precedence over the path built in, so the same tests can run
// against another binary.
inline std::string serverBinary() {
  const char* path = std::getenv("KL_SERVER_BINARY");
  return path ? path : KL_SERVER_BINARY_PATH;
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string goldenReplay(const std::string& name) {
  return readFile(std::string(KL_REPLAYS_DIR) + "/" + name + ".replay");
}

// A folder of its own under the system's temporary folder, removed after.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/kl-server-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  // A copy would remove the folder while the other object still used it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The program run with these arguments to its end: its exit status.
inline int runToEnd(std::vector<std::string> args) {
  args.insert(args.begin(), serverBinary());
  std::vector<char*> argv;
  // These pointers borrow from args, which must not change or grow until the child is spawned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit statuses run from 0 to 255, so -1 can stand for a death by signal as well as a failed
  // start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ServerProcess {
 public:
  // args: what follows the program's name, without --listen.
  explicit ServerProcess(std::vector<std::string> args) {
    args.insert(args.begin(), serverBinary());
    args.emplace_back("--listen");
    // Port 0 lets the system pick a free port, so tests running side by side do not collide; the
    // number is then read from the log.
    args.emplace_back("127.0.0.1:0");
    int pipeEnds[2];
    // Close-on-exec keeps both ends out of any child; only the copy made on descriptor 2 survives,
    // as dup2 clears the flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // If the parent kept its write end, the reader would never see the end of the pipe and stop()
    // would hang in join.
    close(pipeEnds[1]);
    if (spawned != 0) {
      close(pipeEnds[0]);
      // A failed spawn leaves the pid unspecified, and no other code may signal or wait for it.
      pid_ = 0;
      throw std::runtime_error("cannot start " + args[0]);
    }
    // Read all along, so that the server never waits on a full pipe.
    reader_ = std::thread([this, fd = pipeEnds[0]] {
      char buffer[4096];
      for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        std::lock_guard guard(mutex_);
        log_.append(buffer, static_cast<std::size_t>(got));
        changed_.notify_all();
      }
      close(fd);
      std::lock_guard guard(mutex_);
      // Wakes the constructor at once when the server dies during startup, instead of after the
      // full 20 seconds.
      ended_ = true;
      changed_.notify_all();
    });
    const std::string mark = "listening on http://127.0.0.1:";
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      // The newline is needed because a read can end inside the number: port 43210 might first
      // appear as 43. While the mark is absent the inner find gives npos, and so does the outer
      // one.
      return ended_ || log_.find('\n', log_.find(mark)) != std::string::npos;
    });
    const std::size_t at = log_.find(mark);
    if (at != std::string::npos) port_ = std::atoi(log_.c_str() + at + mark.size());
    if (port_ == 0) {
      const std::string seen = log_;
      // The reader needs this mutex to finish and stop() joins the reader, so holding the lock
      // here would deadlock.
      lock.unlock();
      // Called by hand because the destructor does not run when a constructor throws, and
      // destroying a joinable thread ends the program.
      stop();
      throw std::runtime_error("the server did not start: " + seen);
    }
  }
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // What it wrote to standard error so far.
  std::string log() {
    std::lock_guard guard(mutex_);
    return log_;
  }
  // SIGTERM, and its exit status (-1 if it had to be killed).
  int stop() {
    // Once the child is reaped pid_ is 0, so a second call, such as the destructor's, signals
    // nothing and returns the status kept.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          status = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      status_ = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = 0;
    }
    if (reader_.joinable()) reader_.join();
    return status_;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  int status_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  std::string log_;
  std::thread reader_;
};

}  // namespace kl::server::testing
