// The real server program over loopback: golden games submitted, refused,
// read back from the boards and verified again; hostile clients.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "programs/verify.h"
#include "server/text.h"
#include "server/verification.h"
#include "store_fixture.h"

namespace kl::server {
namespace {

using nlohmann::json;
using testing::Backend;
using testing::goldenReplay;
using testing::readFile;
using testing::ServerProcess;
using testing::StoreTest;

std::string honestReplay(const std::string& name) {
  return goldenReplay("honest/" + name);
}

const std::vector<std::string> kGolden = {"harbour",        "keys-and-break", "millionaire",
                                          "pirates-beaten", "pirates-sink",   "resume",
                                          "storms"};

// The millionaire's game with another name typed: another replay, the same
// fortune.
std::string millionaireNamed(const std::string& keys) {
  std::string replay = goldenReplay("millionaire");
  const std::string tai = "pT+300 pA+300 pI+300";
  replay.replace(replay.find(tai), tai.size(), keys);
  return replay;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

httplib::Client clientOf(ServerProcess& server) {
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(30, 0);
  return client;
}

// A raw connection, for what no HTTP client would send.
class RawSocket {
 public:
  explicit RawSocket(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval wait{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~RawSocket() { close(fd_); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;
  bool connected() const { return connected_; }
  void send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Everything until the server closes (or 10 s of silence).
  std::string receiveAll() {
    std::string out;
    char buffer[4096];
    for (;;) {
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) return out;
      out.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

class EndToEnd : public StoreTest {
 protected:
  // Kept until the end of the test, where each must stop cleanly: exit
  // status 0, no sanitizer's report.
  ServerProcess* start(std::vector<std::string> more = {"--rate", "0"}) {
    std::vector<std::string> args = serverArgs();
    args.insert(args.end(), more.begin(), more.end());
    servers_.push_back(std::make_unique<ServerProcess>(args));
    return servers_.back().get();
  }
  void TearDown() override {
    for (auto& server : servers_) {
      EXPECT_EQ(server->stop(), 0);
      const std::string log = server->log();
      EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
      EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
      EXPECT_NE(log.find("\nstopped\n"), std::string::npos) << log;
    }
  }

 private:
  std::vector<std::unique_ptr<ServerProcess>> servers_;
};

TEST_P(EndToEnd, GoldenGamesAreVerifiedKeptOnceAndGivenBackToVerifyAgain) {
  auto server = start();
  httplib::Client client = clientOf(*server);
  for (const std::string& name : kGolden) {
    SCOPED_TRACE(name);
    const std::string bytes = goldenReplay(name);
    auto posted = client.Post("/api/games", bytes, "application/octet-stream");
    ASSERT_TRUE(posted);
    ASSERT_EQ(posted->status, 201) << posted->body;
    const json answer = json::parse(posted->body);
    const std::string hash = sha256Hex(bytes);
    EXPECT_EQ(answer["replay"], hash);
    ASSERT_FALSE(answer["entries"].empty());
    const json& first = answer["entries"][0];
    EXPECT_EQ(first["id"], hash + "-1");
    EXPECT_EQ(first["version"], "1.0.0");
    EXPECT_EQ(first["watch_url"], "/play/?replay=/games/" + hash + ".replay");

    auto again = client.Post("/api/games", bytes, "text/plain");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(json::parse(again->body)["entries"].size(), answer["entries"].size());

    auto entry = client.Get(("/api/games/" + hash + "-1").c_str());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status, 200);
    EXPECT_EQ(json::parse(entry->body)["ending"], first["ending"]);

    auto replay = client.Get(("/games/" + hash + ".replay").c_str());
    ASSERT_TRUE(replay);
    ASSERT_EQ(replay->status, 200);
    EXPECT_EQ(replay->body, bytes);
    EXPECT_EQ(replay->get_header_value("ETag"), "\"" + hash + "\"");
    EXPECT_EQ(replay->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(verifyReplay(replay->body).line,
              trimmed(readFile(std::string(KL_REPLAYS_DIR) + "/" + name + ".result")));
    auto unchanged =
        client.Get(("/games/" + hash + ".replay").c_str(), {{"If-None-Match", "\"" + hash + "\""}});
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, 304);
  }

  // They choose their clock readings: kept, watched, never ranked.
  const std::string millionaire = sha256Hex(goldenReplay("millionaire"));
  const json tai = json::parse(client.Get(("/api/games/" + millionaire + "-1").c_str())->body);
  EXPECT_EQ(tai["name"], "TAI");
  EXPECT_EQ(tai["ending"], "retired");
  EXPECT_EQ(tai["ranked"], false);
  EXPECT_EQ(tai["unranked"], "clock and pace disagree");
  EXPECT_TRUE(tai["rank"].is_null());
  EXPECT_TRUE(json::parse(client.Get("/api/scores")->body)["entries"].empty());
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<td>TAI</td><td>retired</td>"), std::string::npos);
  EXPECT_NE(page->body.find("/play/?replay=/games/" + millionaire + ".replay"), std::string::npos);
  server->stop();
  // One line a request, and no address of a client.
  const std::string log = server->log();
  EXPECT_NE(log.find("POST /api/games 201 "), std::string::npos);
  EXPECT_NE(log.find("GET /games/" + sha256Hex(goldenReplay("harbour")) + ".replay 304 "),
            std::string::npos);
  EXPECT_EQ(log.find("127.0.0.1", log.find('\n')), std::string::npos);
}

TEST_P(EndToEnd, HonestGamesRankAndAResumeIsProvedByTheGameThatSavedIt) {
  auto server = start();
  httplib::Client client = clientOf(*server);
  const auto post = [&](const std::string& name) {
    auto answer = client.Post("/api/games", honestReplay(name), "application/octet-stream");
    EXPECT_TRUE(answer) << name;
    return answer ? std::pair(answer->status, json::parse(answer->body)) : std::pair(-1, json());
  };
  const auto [retiredStatus, retired] = post("retirement");
  ASSERT_EQ(retiredStatus, 201);
  ASSERT_EQ(retired["entries"].size(), 2u);  // PLAY AGAIN, and the next game quit
  EXPECT_EQ(retired["entries"][0]["ranked"], true);
  EXPECT_TRUE(retired["entries"][0]["unranked"].is_null());
  EXPECT_EQ(retired["entries"][0]["rank"], json::parse(R"({"richest":1,"fastest":1})"));
  EXPECT_GT(retired["entries"][0]["play_seconds"].get<double>(), 60.0);
  EXPECT_EQ(retired["entries"][1]["unranked"], "not a retirement");

  const auto [tamperedStatus, tampered] = post("tampered");
  ASSERT_EQ(tamperedStatus, 201);
  EXPECT_EQ(tampered["entries"][0]["ending"], "retired");
  EXPECT_EQ(tampered["entries"][0]["unranked"], "clock and pace disagree");

  // The resume before the game that wrote its save, then after.
  const auto [earlyStatus, early] = post("resumed");
  ASSERT_EQ(earlyStatus, 201);
  EXPECT_EQ(early["entries"][0]["unranked"], "resumed from a save it never saw");
  ASSERT_EQ(post("saved").first, 201);
  const auto [laterStatus, later] = post("resumed");
  EXPECT_EQ(laterStatus, 200);
  EXPECT_EQ(later["entries"][0]["unranked"], "not a retirement");

  const json board = json::parse(client.Get("/api/scores?board=fastest")->body);
  ASSERT_EQ(board["entries"].size(), 1u);
  EXPECT_EQ(board["entries"][0]["id"], retired["entries"][0]["id"]);
  EXPECT_EQ(board["entries"][0]["rank"], json::parse(R"({"fastest":1})"));
  EXPECT_EQ(board["entries"][0]["months"], retired["entries"][0]["months"]);

  // A retirement in a second sitting ranks once its first sitting is seen,
  // counting the months of both.
  const auto [richEarlyStatus, richEarly] = post("resumed-rich");
  ASSERT_EQ(richEarlyStatus, 201);
  EXPECT_EQ(richEarly["entries"][0]["ending"], "retired");
  EXPECT_EQ(richEarly["entries"][0]["unranked"], "resumed from a save it never saw");
  ASSERT_EQ(post("saved-rich").first, 201);
  const json rich = json::parse(
      client.Get(("/api/games/" + richEarly["entries"][0]["id"].get<std::string>()).c_str())->body);
  EXPECT_EQ(rich["ranked"], true);
  EXPECT_EQ(rich["months"], 11);
  const json richest = json::parse(client.Get("/api/scores?board=richest")->body);
  ASSERT_EQ(richest["entries"].size(), 2u);
  const int place = richest["entries"][0]["id"] == rich["id"] ? 1 : 2;
  EXPECT_EQ(richest["entries"][place - 1]["id"], rich["id"]);
  EXPECT_EQ(rich["rank"]["richest"], place);
  EXPECT_GE(richest["entries"][0]["net_worth"], richest["entries"][1]["net_worth"]);
}

TEST_P(EndToEnd, RefusalsSayWhy) {
  auto server = start();
  httplib::Client client = clientOf(*server);
  const std::string good = goldenReplay("millionaire");
  std::string divergent = good;
  divergent.replace(divergent.find("c75617000"), 9, "kA");
  std::string otherVersion = good;
  otherVersion.replace(otherVersion.find("game 1.0.0"), 10, "game 0.9.1");
  struct Case {
    const char* what;
    std::string body;
    int status;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() - 3), 400, "damaged"},
      {"not a replay", "GIF89a\x01\x02", 400, "damaged"},
      {"empty", "", 400, "damaged"},
      {"divergent", divergent, 422, "divergent"},
      {"another version", otherVersion, 422, "version"},
      {"too large", good + std::string(300 << 10, '\n'), 413, "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = client.Post("/api/games", c.body, "application/octet-stream");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    const json refusal = json::parse(answer->body);
    EXPECT_EQ(refusal["reason"], c.reason);
    EXPECT_FALSE(refusal["error"].get<std::string>().empty());
    if (c.reason == "damaged" && !c.body.empty()) {
      EXPECT_EQ(refusal["error"], verifyReplay(c.body).line);
    }
  }
  auto version = client.Post("/api/games", otherVersion, "application/octet-stream");
  const std::string line = json::parse(version->body)["error"];
  EXPECT_NE(line.find("0.9.1"), std::string::npos) << line;
  EXPECT_NE(line.find("1.0.0"), std::string::npos) << line;
  auto diverged = client.Post("/api/games", divergent, "application/octet-stream");
  EXPECT_EQ(json::parse(diverged->body)["error"], verifyReplay(divergent).line);

  const std::string unknown(64, 'a');
  const std::vector<std::pair<std::string, int>> reads = {
      {"/api/games/" + unknown + "-1", 404},
      {"/api/games/" + unknown, 404},
      {"/api/games/nothash", 400},
      {"/api/games/" + unknown + "-0", 400},
      {"/api/games/" + std::string(64, 'A') + "-1", 400},
      {"/api/games/" + unknown + "-1x", 400},
      {"/games/" + unknown + ".replay", 404},
      {"/games/..%2f..%2fetc%2fpasswd.replay", 404},
      {"/api/scores?board=poorest", 400},
      {"/api/scores?limit=0", 400},
      {"/api/scores?limit=101", 400},
      {"/api/scores?limit=-5", 400},
      {"/api/scores?after=" + unknown + "-1", 400},
      {"/api/scores?after=%3Cscript%3E", 400},
      {"/nothing", 404},
  };
  for (const auto& [path, status] : reads) {
    auto answer = client.Get(path.c_str());
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, status) << path;
  }
  // Nothing of them was kept.
  const json board = json::parse(client.Get("/api/scores")->body);
  EXPECT_TRUE(board["entries"].empty());
  auto metrics = client.Get("/metrics");
  ASSERT_TRUE(metrics);
  for (const char* counter :
       {"kl_refusals_total{reason=\"divergent\"} 2", "kl_refusals_total{reason=\"too large\"} 1",
        "kl_verifications_total{outcome=\"version\"} 2",
        "kl_requests_total{method=\"POST\",code=\"400\"} 3",
        "kl_verification_duration_seconds_count "})
    EXPECT_NE(metrics->body.find(counter), std::string::npos) << counter << "\n" << metrics->body;
}

TEST_P(EndToEnd, NamesAreShownEscapedInThePageAndTheJson) {
  auto server = start();
  httplib::Client client = clientOf(*server);
  // <b>"&' and a Backspace, which the game takes as a letter; names are
  // upper-cased as typed.
  const std::string replay =
      millionaireNamed("p<+300 pb+300 p>+300 p\"+300 p&+300 p'+300 p\\08+300");
  auto posted = client.Post("/api/games", replay, "application/octet-stream");
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->status, 201) << posted->body;
  EXPECT_EQ(json::parse(posted->body)["entries"][0]["name"], "<B>\"&'\xe2\x97\x98");
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<td>&lt;B&gt;&quot;&amp;&#39;\xe2\x97\x98</td>"), std::string::npos);
  EXPECT_EQ(page->body.find("<B>"), std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"),
            std::string::npos);
}

TEST_P(EndToEnd, ADatabaseThatGoesAwayGives503AndTheServerRecoversWhenItReturns) {
  if (GetParam() != Backend::postgres) GTEST_SKIP() << "a PostgreSQL to cut off";
  auto server = start();
  httplib::Client client = clientOf(*server);
  ASSERT_EQ(client.Post("/api/games", goldenReplay("harbour"), "text/plain")->status, 201);
  // Every connection of the server's is cut, as when the database restarts.
  postgres_->admin().query(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
      " WHERE datname = $1",
      {postgres_->name()});
  bool refused = false, recovered = false;
  for (int attempt = 0; attempt < 40 && !recovered; ++attempt) {
    auto answer = client.Post("/api/games", goldenReplay("storms"), "text/plain");
    ASSERT_TRUE(answer);
    if (answer->status == 503) {
      refused = true;
      EXPECT_EQ(json::parse(answer->body)["reason"], "database");
    } else {
      EXPECT_EQ(answer->status, 201);
      recovered = true;
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(recovered);
  EXPECT_NE(server->log().find("database unavailable: PostgreSQL: "), std::string::npos);
  EXPECT_EQ(client.Get("/healthz")->status, 200);
  EXPECT_EQ(json::parse(client.Get("/api/scores?board=fastest")->body)["entries"].size(), 0u);
  EXPECT_EQ(client.Get(("/api/games/" + sha256Hex(goldenReplay("harbour")) + "-1").c_str())->status,
            200);
}

TEST_P(EndToEnd, TwoInstancesGivenTheSameReplaysAtOnceKeepOneEntryEach) {
  auto one = start();
  auto two = start();
  std::vector<std::string> replays;
  for (const std::string& name : kGolden) replays.push_back(goldenReplay(name));
  for (const char* name : {"pA+300", "pB+300", "pC+300 pD+300", "pE+300"})
    replays.push_back(millionaireNamed(name));
  std::vector<std::vector<int>> statuses(replays.size());
  std::vector<std::thread> senders;
  std::mutex mutex;
  for (std::size_t r = 0; r < replays.size(); ++r) {
    for (ServerProcess* server : {one, two, one, two}) {
      senders.emplace_back([&, r, server] {
        httplib::Client client = clientOf(*server);
        auto answer = client.Post("/api/games", replays[r], "application/octet-stream");
        std::lock_guard guard(mutex);
        if (!answer) ADD_FAILURE() << httplib::to_string(answer.error());
        statuses[r].push_back(answer ? answer->status : -1);
      });
    }
  }
  for (std::thread& sender : senders) sender.join();
  for (std::size_t r = 0; r < replays.size(); ++r) {
    std::sort(statuses[r].begin(), statuses[r].end());
    EXPECT_EQ(statuses[r], (std::vector<int>{200, 200, 200, 201})) << r;
  }
  if (HasFailure()) ADD_FAILURE() << one->log() << "\n----\n" << two->log();
  httplib::Client client = clientOf(*two);
  for (const std::string& replay : replays) {
    auto held = client.Get(("/api/games/" + sha256Hex(replay) + "-1").c_str());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->status, 200);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, EndToEnd, ::testing::Values(Backend::sqlite, Backend::postgres),
                         testing::backendName);

// What does not depend on the database: SQLite only.
class Server : public EndToEnd {};

TEST_P(Server, FloodsFromOneAddressAreRefusedWith429) {
  auto server = start({"--rate", "2"});
  httplib::Client client = clientOf(*server);
  int refused = 0;
  for (int i = 0; i < 20; ++i) {
    auto answer = client.Get("/api/");
    ASSERT_TRUE(answer);
    if (answer->status == 429) {
      ++refused;
      EXPECT_EQ(json::parse(answer->body)["reason"], "rate limited");
      EXPECT_EQ(answer->get_header_value("Retry-After"), "1");
    }
  }
  EXPECT_GE(refused, 10);
}

TEST_P(Server, BehindAProxyEachForwardedAddressHasARateOfItsOwn) {
  auto server = start({"--rate", "2", "--trust-proxy"});
  httplib::Client client = clientOf(*server);
  int refused = 0;
  for (int i = 0; i < 20; ++i) {
    auto own =
        client.Get("/api/", {{"X-Forwarded-For", "203.0.113.7, 198.51.100." + std::to_string(i)}});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 200) << i;
    // A line the client wrote itself, before the proxy's, changes nothing.
    auto same = client.Get("/api/", {{"X-Forwarded-For", "192.0.2." + std::to_string(i)},
                                     {"X-Forwarded-For", "198.51.100.200"}});
    ASSERT_TRUE(same);
    if (same->status == 429) ++refused;
  }
  EXPECT_GE(refused, 10);
}

TEST_P(Server, BrokenHttpAndSilentClientsAreCutOffWhileOthersAreServed) {
  auto server = start({"--rate", "0", "--timeout", "1"});
  {
    RawSocket garbage(server->port());
    ASSERT_TRUE(garbage.connected());
    static constexpr char kHandshake[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\r\n\r\n";
    garbage.send(std::string(kHandshake, sizeof kHandshake - 1));
    EXPECT_EQ(garbage.receiveAll().rfind("HTTP/1.1 400", 0), 0u);
  }
  {
    RawSocket lying(server->port());
    lying.send("POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n");
    EXPECT_EQ(lying.receiveAll().rfind("HTTP/1.1 413", 0), 0u);
  }
  std::vector<std::unique_ptr<RawSocket>> silent;
  for (int i = 0; i < 8; ++i) {
    silent.push_back(std::make_unique<RawSocket>(server->port()));
    silent.back()->send("GET / HTTP/1.1\r\nHost: x\r\n");
  }
  httplib::Client client = clientOf(*server);
  auto answer = client.Get("/healthz");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "ok\n");
  const auto started = std::chrono::steady_clock::now();
  // Answered 400 when their time is up, or just closed.
  for (auto& socket : silent) {
    const std::string said = socket->receiveAll();
    EXPECT_TRUE(said.empty() || said.rfind("HTTP/1.1 400", 0) == 0) << said;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
}

TEST_P(Server, SigtermLetsTheRequestUnderWayFinish) {
  auto server = start();
  const std::string replay = goldenReplay("millionaire");
  RawSocket slow(server->port());
  slow.send("POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: " +
            std::to_string(replay.size()) + "\r\n\r\n" + replay.substr(0, 100));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(server->pid(), SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  slow.send(replay.substr(100));
  EXPECT_EQ(slow.receiveAll().rfind("HTTP/1.1 201", 0), 0u);
  EXPECT_EQ(server->stop(), 0);
  EXPECT_NE(server->log().find("stopped"), std::string::npos);
  // It was kept: a server started again on the same folder holds it.
  auto again = start();
  httplib::Client client = clientOf(*again);
  EXPECT_EQ(client.Post("/api/games", replay, "text/plain")->status, 200);
}

TEST_P(Server, ServesThePageUnderPlayAndTakesAnEntryDown) {
  testing::TempFolder web;
  std::ofstream(web.path() + "/index.html") << "<!DOCTYPE html><title>game</title>";
  auto server = start({"--rate", "0", "--web", web.path()});
  httplib::Client client = clientOf(*server);
  auto page = client.Get("/play/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<!DOCTYPE html><title>game</title>");
  EXPECT_EQ(client.Get("/play")->status, 301);
  for (const char* path :
       {"/play/../../../../etc/passwd", "/play/..%2f..%2f..%2f..%2fetc%2fpasswd"}) {
    auto outside = client.Get(path);
    ASSERT_TRUE(outside);
    EXPECT_NE(outside->status, 200) << path;
    EXPECT_EQ(outside->body.find("root:"), std::string::npos) << path;
  }
  auto info = client.Get("/api/");
  EXPECT_EQ(json::parse(info->body),
            json::parse(R"({"name":"kestralombardine","version":"1.0.0"})"));

  const std::string hash = sha256Hex(goldenReplay("millionaire"));
  ASSERT_EQ(client.Post("/api/games", goldenReplay("millionaire"), "text/plain")->status, 201);
  EXPECT_EQ(testing::runToEnd({"--data", folder_.path(), "--remove", hash + "-1"}), 0);
  EXPECT_EQ(testing::runToEnd({"--data", folder_.path(), "--remove", hash + "-1"}), 1);
  EXPECT_EQ(testing::runToEnd({"--data", folder_.path(), "--remove", "nothash"}), 2);
  EXPECT_EQ(client.Get(("/api/games/" + hash + "-1").c_str())->status, 404);
  EXPECT_TRUE(json::parse(client.Get("/api/scores")->body)["entries"].empty());
}

INSTANTIATE_TEST_SUITE_P(OnSQLite, Server, ::testing::Values(Backend::sqlite),
                         testing::backendName);

}  // namespace
}  // namespace kl::server
