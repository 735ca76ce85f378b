// kestralombardine-server's command line.
#include "server/options.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "server_process.h"

namespace kl::server {
namespace {

TEST(ServerOptions, TakeTheAddressTheStoreAndTheLimits) {
  const ServerOptions options =
      parseServerOptions({"--data", "/srv/hall", "--listen", "[::1]:0", "--workers", "3", "--rate",
                          "0", "--threads", "8", "--timeout", "2", "--trust-proxy"});
  EXPECT_EQ(options.error, "");
  EXPECT_EQ(options.dataDir, "/srv/hall");
  // The brackets only separate an IPv6 address from its port, so they are gone from the host.
  EXPECT_EQ(options.http.host, "::1");
  EXPECT_EQ(options.http.port, 0);
  EXPECT_EQ(options.hall.workers, 3);
  // No argument above sets the queue length: 12 is the parser's own value for a command line with
  // three workers.
  EXPECT_EQ(options.hall.queueLength, 12u);
  EXPECT_EQ(options.http.ratePerSecond, 0);
  EXPECT_EQ(options.http.readTimeoutSeconds, 2);
  EXPECT_TRUE(options.http.trustProxy);
  EXPECT_EQ(options.connections, 8);
  // With no limits given there are 16 connections, against 8 for the command line above.
  EXPECT_EQ(parseServerOptions({"--database", "postgresql:///hall"}).connections, 16);
  EXPECT_EQ(parseServerOptions({"--data", "d"}).http.port, 8080);
}

TEST(ServerOptions, SayWhatIsWrong) {
  // Each case pairs a command line with its whole error text. The first two show that exactly one
  // store must be named, since none and both are refused alike. The numbers sit on the edges:
  // 65536 is one past the highest port, and 0 is too few workers although the rate accepts it.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "give one of --data DIR and --database URL"},
      {{"--data", "a", "--database", "b"}, "give one of --data DIR and --database URL"},
      {{"--data"}, "--data needs a value"},
      {{"--data", "a", "--listen", "8080"}, "--listen takes HOST:PORT, not 8080"},
      {{"--data", "a", "--listen", "h:65536"}, "--listen takes HOST:PORT, not h:65536"},
      {{"--data", "a", "--workers", "0"}, "--workers takes a number from 1, not 0"},
      {{"--data", "a", "--rate", "x"}, "--rate takes a number from 0, not x"},
      {{"--data", "a", "--bogus"}, "unknown option --bogus"},
  };
  for (const auto& [args, error] : cases) EXPECT_EQ(parseServerOptions(args).error, error);
  // Help is recognised without a store being named, although an empty command line is an error.
  EXPECT_TRUE(parseServerOptions({"--help"}).help);
}

// Every option --help names is in the manual page and the README.
TEST(ServerOptions, TheManualAndTheReadmeNameEveryOption) {
  // Kept in a variable because the regex iterators point into this string while the loop runs.
  const std::string usage = serverUsage();
  std::set<std::string> options;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
       it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  // A floor on the count: if the pattern matched nothing in the usage text, the loop below would
  // check nothing and still pass.
  EXPECT_GE(options.size(), 14u);
  // Not const, because the loop below takes out the backslashes in place: \-\-data becomes --data,
  // which the plain search can then find.
  std::string manual =
      testing::readFile(std::string(KL_SOURCE_DIR) + "/docs/kestralombardine-server.1.in");
  // The manual spells a minus \-.
  for (std::size_t at = manual.find("\\-"); at != std::string::npos; at = manual.find("\\-", at))
    manual.erase(at, 1);
  const std::string readme = testing::readFile(std::string(KL_SOURCE_DIR) + "/README.md");
  for (const std::string& name : options) {
    EXPECT_NE(manual.find(name), std::string::npos) << name << " is not in the manual page";
    // These two need only be in the manual page, so the README is not searched for them.
    if (name == "--help" || name == "--version") continue;
    EXPECT_NE(readme.find(name), std::string::npos) << name << " is not in the README";
  }
}

}  // namespace
}  // namespace kl::server
