/*
 * Turns the command line into settings for the hall, the HTTP server and the database. A single
 * loop reads the arguments and stops at the first mistake, leaving its text in the error field for
 * the caller to print. Defaults that depend on other options are worked out after the loop, so the
 * order of options does not matter to them.
 */
#include "server/options.h"

#include <algorithm>
#include <charconv>
#include <thread>

namespace kl::server {
namespace {

// Accepts the text only if the number uses it up: "12x", " 12", "+12" and an empty text fail, as
// does one too large for an int. On failure out is left as it was.
bool wholeNumber(const std::string& text, int low, int high, int& out) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return false;
  out = value;
  return true;
}

// "127.0.0.1:8080", "[::1]:8080", "localhost:0".
bool hostAndPort(const std::string& text, HttpSettings& http) {
  // The last colon divides host from port, so "[::1]:8080" gives "[::1]" and "8080". A text that
  // starts with its last colon has no host and is refused.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  // Brackets belong to the written form; the socket functions take the bare address.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (!wholeNumber(text.substr(colon + 1), 0, 65535, http.port)) return false;
  http.host = host;
  return true;
}

}  // namespace

// The defaults named here are plain text, repeated from the settings and the parser: change them
// together.
std::string serverUsage() {
  return "Usage: kestralombardine-server --data DIR [--listen HOST:PORT] [options]\n"
         "       kestralombardine-server --database postgresql://... [--listen HOST:PORT] "
         "[options]\n"
         "       kestralombardine-server (--data DIR | --database URL) --remove ID\n"
         "\n"
         "A shared hall of fame: every replay submitted is played again by the game and its\n"
         "games are kept and ranked.\n"
         "\n"
         "  --data DIR          keep the hall of fame in DIR/hall-of-fame.sqlite3\n"
         "  --database URL      keep it in PostgreSQL (postgresql://user@host/db)\n"
         "  --listen HOST:PORT  the address to serve (default 127.0.0.1:8080; port 0: any)\n"
         "  --web DIR           serve the page's build from DIR under /play/\n"
         "  --workers N         threads that verify replays (default: one a core)\n"
         "  --queue N           verifications that may wait (default: 4 a worker)\n"
         "  --threads N         connections served at once (default 64)\n"
         "  --rate N            requests a second from one address, a submission counting\n"
         "                      as 10 (default 100; 0: no limit)\n"
         "  --connections N     to the database (default: one a thread on SQLite, 16 on\n"
         "                      PostgreSQL)\n"
         "  --trust-proxy       count requests by the address X-Forwarded-For ends with\n"
         "  --timeout S         seconds a client may stay silent in a request (default 5)\n"
         "  --remove ID         take an entry (HASH-N) or a replay's games (HASH) down\n"
         "  --help, --version\n";
}

// Does not throw on a bad argument; the caller has to look at the error field before using the
// rest. When an option is repeated, the later value replaces the earlier one.
ServerOptions parseServerOptions(const std::vector<std::string>& args) {
  ServerOptions options;
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 when the number is not known.
  options.hall.workers = cores == 0 ? 2 : static_cast<int>(cores);
  // Both values mean "not given". Queue needs -1 because 0 is a length a user may ask for;
  // connections start at 1, so 0 is free.
  int queue = -1, connections = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as the value, whatever it looks like, and moves i past it. On the
    // last argument it records the error, and the caller leaves the loop.
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        options.error = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--trust-proxy") {
      options.http.trustProxy = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--data") {
      if (!value(options.dataDir)) break;
    } else if (arg == "--database") {
      if (!value(options.database)) break;
    } else if (arg == "--web") {
      if (!value(options.http.webDir)) break;
    } else if (arg == "--remove") {
      if (!value(options.removeId)) break;
    } else if (arg == "--listen") {
      if (!value(text)) break;
      if (!hostAndPort(text, options.http)) {
        options.error = "--listen takes HOST:PORT, not " + text;
        break;
      }
    } else if (arg == "--workers" || arg == "--queue" || arg == "--threads" || arg == "--rate" ||
               arg == "--timeout" || arg == "--connections") {
      if (!value(text)) break;
      int number = 0;
      // Zero has a meaning for these two: no rate limit, and no verification left waiting. The
      // others need at least 1.
      const int low = arg == "--rate" || arg == "--queue" ? 0 : 1;
      if (!wholeNumber(text, low, 100000, number)) {
        options.error = arg;
        options.error += " takes a number from " + std::to_string(low) + ", not " + text;
        break;
      }
      if (arg == "--workers") options.hall.workers = number;
      if (arg == "--queue") queue = number;
      if (arg == "--threads") options.http.threads = number;
      if (arg == "--timeout") options.http.readTimeoutSeconds = number;
      if (arg == "--connections") connections = number;
      if (arg == "--rate") {
        options.http.ratePerSecond = number;
        // The burst is two seconds' worth: --rate 50 gives 100 tokens, enough for 10 submissions
        // at once at the default cost of 10. At rate 0 the limiter lets requests through without
        // looking at it.
        options.http.burst = 2.0 * number;
      }
    } else {
      options.error = "unknown option " + arg;
      break;
    }
  }
  // With 8 workers and no --queue, 32 may wait; an explicit --queue 0 stays 0.
  options.hall.queueLength =
      static_cast<std::size_t>(queue >= 0 ? queue : 4 * options.hall.workers);
  // The HTTP limit follows the replay budget, so the two cannot drift apart.
  options.http.maxBody = options.hall.budget.maxBytes;
  // SQLite's connections are cheap, one a thread; a PostgreSQL serves every
  // instance's from one limit (100 by default).
  const int fair = options.database.empty() ? options.http.threads : 16;
  // With 64 threads the default is 64 connections on SQLite and 16 on PostgreSQL; with 8 threads
  // it is 8 on either.
  options.connections = connections > 0 ? connections : std::min(options.http.threads, fair);
  if (options.error.empty() && !options.help && !options.version) {
    // The two tests are equal when both options are missing or both are given, and either case is
    // an error.
    if (options.dataDir.empty() == options.database.empty())
      options.error = "give one of --data DIR and --database URL";
  }
  return options;
}

}  // namespace kl::server
