// kestralombardine-server: the shared hall of fame.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/replay/replay_format.h"
#include "server/hall.h"
#include "server/http_server.h"
#include "server/options.h"
#include "server/store.h"
#include "server/text.h"

namespace {

using namespace kl::server;

// Returns the process's exit code: 2 for an id that does not parse, 1 when nothing matched, 0 when
// something was removed. A bare HASH can take down several games, hence the count.
int removeEntry(Store& store, const std::string& id) {
  const std::optional<EntryId> parsed = parseEntryId(id);
  if (!parsed) {
    std::fprintf(stderr, "kestralombardine-server: %s is no entry: HASH-N or HASH\n",
                 logSafe(id).c_str());
    return 2;
  }
  const int removed = store.remove(parsed->replay, parsed->game);
  if (removed == 0) {
    std::fprintf(stderr, "kestralombardine-server: no entry %s is shown\n", logSafe(id).c_str());
    return 1;
  }
  std::printf("%d %s taken down\n", removed, removed == 1 ? "entry" : "entries");
  return 0;
}

// SIGTERM and SIGINT: blocked in every thread from the start of main (the
// store and the pools start threads of their own), and read from a
// descriptor by the one thread that waits for them.
sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

int serve(const ServerOptions& options, Store& store) {
  const sigset_t stopSignals = stopSignalSet();
  // A signalfd delivers just the signals that are blocked, which main has arranged before this
  // call.
  const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  // Wakes the waiter when run() returns without a signal; otherwise the join below would never
  // end.
  const int done = eventfd(0, EFD_CLOEXEC);

  // The hall is declared before the server so that it is destroyed after it: the handlers hold a
  // reference to it.
  Hall hall(store, options.hall);
  HttpServer server(hall, options.http);
  const int port = server.bind();
  if (port < 0) {
    std::fprintf(stderr, "kestralombardine-server: cannot listen on %s:%d\n",
                 logSafe(options.http.host).c_str(), options.http.port);
    return 1;
  }
  const bool v6 = options.http.host.find(':') != std::string::npos;
  std::fprintf(stderr, "listening on http://%s%s%s:%d\n", v6 ? "[" : "",
               logSafe(options.http.host).c_str(), v6 ? "]" : "", port);
  std::thread waiter([&server, signals, done] {
    pollfd either[2] = {{signals, POLLIN, 0}, {done, POLLIN, 0}};
    // An interrupted poll returns -1 and is tried again.
    while (poll(either, 2, -1) < 0) {
    }
    if (either[0].revents & POLLIN) {
      std::fprintf(stderr, "stopping: finishing the requests under way\n");
      server.stop();
    }
  });
  const bool ran = server.run();
  const std::uint64_t one = 1;
  // An eventfd takes an eight-byte integer, and a value above zero makes it readable. After a
  // signal the waiter may already have left, and the write then changes nothing.
  if (write(done, &one, sizeof one) < 0) std::perror("kestralombardine-server: eventfd");
  // Joined before the descriptors are closed, as the waiter polls them and uses the server.
  waiter.join();
  close(signals);
  close(done);
  std::fprintf(stderr, "stopped\n");
  return ran ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t stopSignals = stopSignalSet();
  // New threads inherit this mask, so it must be set before the store or a pool starts one.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed then returns an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  const ServerOptions options = parseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
  // Help and version are looked at before the error, so they win over a mistake later on the line.
  if (options.help) {
    std::fputs(serverUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kestralombardine-server %s\n", std::string(kl::gameVersion()).c_str());
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "kestralombardine-server: %s\n%s", logSafe(options.error).c_str(),
                 serverUsage().c_str());
    return 2;
  }
  if (!options.http.webDir.empty()) {
    struct stat info {};
    if (stat(options.http.webDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      std::fprintf(stderr, "kestralombardine-server: --web %s: no such folder\n",
                   logSafe(options.http.webDir).c_str());
      return 1;
    }
  }
  try {
    ConnectionFactory factory;
    if (!options.database.empty()) {
      factory = postgresConnections(options.database);
    } else {
      // The folder usually exists already, so the result is not looked at. Only the last part of
      // the path is created.
      mkdir(options.dataDir.c_str(), 0750);
      factory = sqliteConnections(options.dataDir + "/hall-of-fame.sqlite3");
    }
    Store store(factory, options.connections);
    // A removal needs the store alone; no port is opened.
    if (!options.removeId.empty()) return removeEntry(store, options.removeId);
    return serve(options, store);
  } catch (const StoreUnavailable& failure) {
    std::fprintf(stderr, "kestralombardine-server: %s\n", logSafe(failure.what()).c_str());
    return 1;
  }
}
