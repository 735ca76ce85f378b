// The terminal's client of a hall of fame server: what it makes of each
// answer, that nothing a server says reaches the terminal as a control, that
// a slow or endless server is given up on, and the real program sending the
// newest replay to a stand-in server on loopback.
#include "programs/hall_of_fame_client.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "support/stand_in_server.h"

namespace kl {
namespace {

using Json = nlohmann::json;
using test::HttpAnswerGiven;
using test::HttpRequestSeen;
using test::StandInServer;

// Builds one entry as the server would send it. A null rank makes the entry unranked, and unranked
// then carries the reason. Cash equals worth while bank and debt are 0, so the figures add up to
// net_worth.
Json entry(std::string name, std::string ending, int month, int year, double worth, Json rank,
           Json unranked = nullptr) {
  // Initializers in braces run left to right, so ranked reads rank before the later line moves it
  // away; keep that order. The 812.5 play seconds are what the board tests expect as 13:32: 13 *
  // 60 + 32 = 812, with the half second dropped.
  return {{"id", std::string(64, 'a') + "-1"},
          {"replay", std::string(64, 'a')},
          {"game", 1},
          {"name", std::move(name)},
          {"ending", std::move(ending)},
          {"month", month},
          {"year", year},
          {"cash", worth},
          {"bank", 0},
          {"debt", 0},
          {"net_worth", worth},
          {"months", 14},
          {"play_seconds", 812.5},
          {"version", "1.0.0"},
          {"arrived", "2027-01-04T10:00:00Z"},
          {"ranked", !rank.is_null()},
          {"unranked", std::move(unranked)},
          {"rank", std::move(rank)},
          {"url", "/api/games/" + std::string(64, 'a') + "-1"},
          {"replay_url", "/games/" + std::string(64, 'a') + ".replay"},
          {"watch_url", "/play/?replay=/games/" + std::string(64, 'a') + ".replay"}};
}

// Serializes body with dump(), which throws on a string that is not valid UTF-8. Test strings
// passed through here must therefore be well formed, even the hostile ones.
HttpAnswer answer(long status, const Json& body) {
  HttpAnswer a;
  a.status = status;
  a.body = body.dump();
  a.contentType = "application/json";
  return a;
}

// For bodies that must arrive exactly as written, such as HTML, broken JSON or nothing at all. No
// content type is set.
HttpAnswer rawAnswer(long status, std::string body) {
  HttpAnswer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

// Wraps entries in the reply to a submission, keeping their order. That order is what the expected
// "game 2 of 3 in the replay" counts.
Json submitted(std::vector<Json> entries) {
  return {{"replay", std::string(64, 'a')}, {"entries", std::move(entries)}};
}

const std::string kEntryUrl = "http://h:8080/api/games/" + std::string(64, 'a') + "-1";

TEST(HallOfFameClient, SubmissionAnswersInOneOrTwoLines) {
  // Ranks 3 and 11 are chosen for their endings: 3 becomes "3rd", while 11 must become "11th" and
  // not "11st".
  const Json rich = entry("TAI", "retired", 3, 1851, 1234567, {{"richest", 3}, {"fastest", 11}});
  // A negative worth checks where the sign goes: -5500 is told as "-$5,500".
  const Json quit = entry("TAI", "quit", 5, 1850, -5500, nullptr, "not a retirement");
  const Json unrankedRich =
      entry("TAI", "retired", 3, 1851, 1234567, nullptr, "clock and pace disagree");
  // One answer and what the client must make of it. An empty err means that no error line is
  // expected, not an empty one.
  struct Case {
    HttpAnswer given;
    int status;
    std::vector<std::string> out;
    std::string err;
  };
  HttpAnswer moved = rawAnswer(301, "");
  moved.location = "https://h/";
  // Only the failure text is set, as for a request that got no answer; the status keeps its
  // default.
  HttpAnswer unreachable;
  unreachable.failure = "Could not resolve host: h";
  // For a 422 the reason in the body picks the exit status: "divergent" gives 3, "version" gives 5
  // and "over budget" gives 1. A 429 or 503 gets "; try again later" added, except where the
  // server's own text already says to try again. With several entries, a ranked one is told first,
  // so quit, rich, quit yields game 2 of 3.
  const Case cases[] = {
      {answer(201, submitted({rich})),
       0,
       {"Accepted: TAI, retired in March 1851 with a net worth of $1,234,567: 3rd richest, 11th "
        "fastest.",
        kEntryUrl},
       ""},
      {answer(200, submitted({rich})),
       0,
       {"Already held: TAI, retired in March 1851 with a net worth of $1,234,567: 3rd richest, "
        "11th fastest.",
        kEntryUrl},
       ""},
      {answer(201, submitted({quit})),
       0,
       {"Accepted: TAI, quit in May 1850 with a net worth of -$5,500: kept unranked, not a "
        "retirement.",
        kEntryUrl},
       ""},
      // PLAY AGAIN: the ranked game is told, whichever it was.
      {answer(201, submitted({quit, rich, quit})),
       0,
       {"Accepted: TAI, retired in March 1851 with a net worth of $1,234,567: 3rd richest, 11th "
        "fastest (game 2 of 3 in the replay).",
        kEntryUrl},
       ""},
      // None ranked: the retirement is told rather than the quit after it.
      {answer(201, submitted({unrankedRich, quit})),
       0,
       {"Accepted: TAI, retired in March 1851 with a net worth of $1,234,567: kept unranked, clock "
        "and pace disagree (game 1 of 2 in the replay).",
        kEntryUrl},
       ""},
      {answer(201, submitted({})), 0, {"Accepted: the replay holds no game that ended."}, ""},
      {answer(400, Json{{"error", "the replay is truncated at line 4"}, {"reason", "damaged"}}),
       1,
       {},
       "the hall of fame at http://h:8080/ refuses game.replay: the replay is truncated at line "
       "4"},
      {answer(422, Json{{"error", "event 12 (line 14) is a key where the game asks the clock"},
                        {"reason", "divergent"}}),
       3,
       {},
       "the hall of fame at http://h:8080/ refuses game.replay: event 12 (line 14) is a key where "
       "the game asks the clock"},
      {answer(422,
              Json{{"error", "a replay of version 0.9.0; this is 1.0.0"}, {"reason", "version"}}),
       5,
       {},
       "the hall of fame at http://h:8080/ refuses game.replay: a replay of version 0.9.0; this "
       "is 1.0.0"},
      {answer(422, Json{{"error", "too slow to verify"}, {"reason", "over budget"}}),
       1,
       {},
       "the hall of fame at http://h:8080/ refuses game.replay: too slow to verify"},
      {rawAnswer(413, "<html>too large</html>"),
       1,
       {},
       "the hall of fame at http://h:8080/ refuses game.replay: HTTP status 413"},
      {answer(429, Json{{"error", "too many replays from one address"}}),
       1,
       {},
       "the hall of fame at http://h:8080/ takes nothing now: too many replays from one address; "
       "try again later"},
      {answer(503, Json{{"error",
                         "The server is verifying as many games as it can; try again "
                         "soon."}}),
       1,
       {},
       "the hall of fame at http://h:8080/ takes nothing now: The server is verifying as many "
       "games as it can; try again soon."},
      {answer(503, Json{{"error", "the verification queue is full"}}),
       1,
       {},
       "the hall of fame at http://h:8080/ takes nothing now: the verification queue is full; try "
       "again later"},
      {rawAnswer(404, "<h1>Not found</h1>"),
       1,
       {},
       "the hall of fame at http://h:8080/ answers HTTP status 404"},
      {moved,
       1,
       {},
       "the hall of fame at http://h:8080/ answers 301, pointing to https://h/: give that "
       "address to --server"},
      {unreachable,
       1,
       {},
       "cannot reach the hall of fame at http://h:8080/: Could not resolve host: h"},
      {rawAnswer(201, "not json"),
       1,
       {},
       "the hall of fame at http://h:8080/ answers with no entries"},
      {answer(201, Json{{"entries", {{{"name", "TAI"}}}}}),
       1,
       {},
       "the hall of fame at http://h:8080/ answers a bad entry"},
  };
  for (const Case& c : cases) {
    const ClientOutcome got = submissionOutcome(c.given, "http://h:8080/", "game.replay", true);
    EXPECT_EQ(got.status, c.status) << c.given.body;
    EXPECT_EQ(got.out, c.out) << c.given.body;
    // Turns the single err string into the list the client returns: no lines when it is empty,
    // otherwise exactly one.
    EXPECT_EQ(got.err, c.err.empty() ? std::vector<std::string>{} : std::vector{c.err})
        << c.given.body;
  }
}

// True when no line holds a control byte and, without UTF-8, no byte past ASCII. A newline inside
// a line counts as a control too, so one entry of the list cannot print as two lines.
bool plainText(const std::vector<std::string>& lines, bool utf8) {
  for (const std::string& line : lines)
    for (const char c : line) {
      // Where char is signed, a byte such as 0xc3 would be negative and so pass for a control
      // below 0x20. The cast keeps UTF-8 text from failing the check.
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7f || (!utf8 && byte >= 0x80)) return false;
    }
  return true;
}

TEST(HallOfFameClient, NothingTheServerSaysReachesTheTerminalAsAControl) {
  Json hostile =
      entry("\x1b]0;owned\x07\x1b[2J", "retired\r\n\x1b[31m", 3, 1851, 2e6, {{"richest", 1}});
  hostile["url"] = "/api/games/x\x1b[2J";
  // The string literals are split after \x9b because a hex escape takes in all the hex digits that
  // follow: "\x9b2J" would read the 2 as part of the number.
  const HttpAnswer answers[] = {
      answer(201, submitted({hostile})),
      answer(422, Json{{"error",
                        "bad \xc2\x9b"
                        "31m \x07 event"}}),
      answer(500, Json{{"error", std::string(100000, '\x1b')}}),
      // A C1 control in a name is no character the game types.
      answer(201, submitted({entry("A\xc2\x9b"
                                   "2J",
                                   "retired", 3, 1851, 2e6, {{"richest", 1}})})),
      // Nesting without end is no answer, and no crash.
      rawAnswer(201, std::string(200000, '[') + std::string(200000, ']')),
  };
  for (const HttpAnswer& a : answers) {
    for (const bool utf8 : {true, false}) {
      const ClientOutcome got = submissionOutcome(a, "http://h/", "game.replay", utf8);
      EXPECT_TRUE(plainText(got.out, utf8) && plainText(got.err, utf8)) << a.body.substr(0, 80);
      // The bounds hold for both streams together: at most two lines, each under 1000 bytes. The
      // error of 100000 escape characters makes this matter, since the client has to cut it short.
      EXPECT_LE(got.out.size() + got.err.size(), 2u);
      for (const std::string& line : got.out) EXPECT_LT(line.size(), 1000u);
      for (const std::string& line : got.err) EXPECT_LT(line.size(), 1000u);
    }
  }
  // An address that is not a plain path on the server is not shown.
  const ClientOutcome got = submissionOutcome(answers[0], "http://h/", "game.replay", true);
  // The hostile url holds an escape sequence, so the usual second line with the address is left
  // out and only the "Accepted" line remains.
  EXPECT_EQ(got.out.size(), 1u);
  EXPECT_EQ(got.out.front().find('\x1b'), std::string::npos);
  // Names are shown as the game would: what code page 437 holds as glyphs,
  // in ASCII look-alikes without UTF-8; anything else byte by byte.
  const auto named = [](const char* name, bool utf8) {
    // Returns the first output line for a ranked game under the given name. front() needs at least
    // one line, so this suits only answers the client accepts.
    return submissionOutcome(
               answer(201, submitted({entry(name, "retired", 3, 1851, 2e6, {{"richest", 1}})})),
               "http://h/", "game.replay", utf8)
        .out.front();
  };
  // The bytes c3 bc are a u with two dots, which code page 437 has, so they pass unchanged with
  // UTF-8 and become "?" without. The euro sign, e2 82 ac, is not in that page, so its three bytes
  // are spelled out as \xe2\x82\xac.
  EXPECT_TRUE(named("M\xc3\xbcller", true).starts_with("Accepted: M\xc3\xbcller, retired"));
  EXPECT_TRUE(named("M\xc3\xbcller", false).starts_with("Accepted: M?ller, retired"));
  EXPECT_TRUE(named("5\xe2\x82\xac", true).starts_with("Accepted: 5\\xe2\\x82\\xac, retired"));
}

TEST(HallOfFameClient, BoardsListTheRichestAndTheFastest) {
  const Json richest = {
      {"board", "richest"},
      {"entries",
       {entry("TAI", "retired", 3, 1851, 12345678, {{"richest", 1}, {"fastest", 2}}),
        entry("WU", "retired", 11, 1850, 1000000, {{"richest", 2}, {"fastest", 1}})}},
      {"next", nullptr}};
  const Json fastest = {
      {"board", "fastest"},
      {"entries", {entry("WU", "retired", 11, 1850, 1000000, {{"richest", 2}, {"fastest", 1}})}},
      {"next", nullptr}};
  // This address has no slash at its end, and the heading repeats it just as given.
  const ClientOutcome got =
      boardsOutcome(answer(200, richest), answer(200, fastest), "http://h:8080", true);
  EXPECT_EQ(got.status, 0);
  // Each board sizes its columns from its own rows. On the first, "March 1851" is padded to the 13
  // characters of "November 1850", amounts are aligned right to "$12,345,678", and WU is padded to
  // the width of TAI. The second board has one row and so no padding.
  const std::vector<std::string> expected = {
      "Hall of fame at http://h:8080, the richest:",
      "",
      " 1. March 1851     $12,345,678  TAI  14 months, played in 13:32",
      " 2. November 1850   $1,000,000  WU   14 months, played in 13:32",
      "",
      "The fastest:",
      "",
      " 1. November 1850  $1,000,000  WU  14 months, played in 13:32",
  };
  EXPECT_EQ(got.out, expected);
  // When both boards are empty, one sentence replaces the headings and lists.
  const Json none = {{"board", "richest"}, {"entries", Json::array()}, {"next", nullptr}};
  EXPECT_EQ(boardsOutcome(answer(200, none), answer(200, none), "http://h", true).out,
            std::vector<std::string>{"The hall of fame at http://h is empty: retire a millionaire "
                                     "and send the game with --submit."});
  // "[]" is valid JSON but not a board. One bad board fails the whole answer, although the other
  // is good.
  const ClientOutcome broken =
      boardsOutcome(rawAnswer(200, "[]"), answer(200, fastest), "http://h", true);
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err, std::vector<std::string>{"the hall of fame at http://h answers no board"});
}

TEST(HallOfFameClient, GivesUpOnASilentOrEndlessServer) {
  // Small limits keep the test quick: 300 ms for a whole request and 1 << 16 = 65536 bytes for an
  // answer. The failure text below quotes that second number, so change them together.
  HttpLimits limits;
  limits.total = std::chrono::milliseconds(300);
  limits.maxAnswer = 1 << 16;
  {
    StandInServer silent([](const HttpRequestSeen&) {
      HttpAnswerGiven given;
      given.silent = true;
      return given;
    });
    const HttpAnswer got = httpRequest("GET", silent.url() + "/api/scores", {}, {}, limits);
    EXPECT_EQ(got.status, 0);
    // The first letter is left out so that both "Timed out" and "timed out" match.
    EXPECT_NE(got.failure.find("imed out"), std::string::npos) << got.failure;
  }
  for (const bool unframed : {false, true}) {
    // The body is 1 << 20 bytes, sixteen times the limit. The refusal must be the same with
    // unframed on or off, and the part already received must not be handed back.
    StandInServer endless([unframed](const HttpRequestSeen&) {
      HttpAnswerGiven given;
      given.body = std::string(1 << 20, 'x');
      given.unframed = unframed;
      return given;
    });
    const HttpAnswer got = httpRequest("GET", endless.url() + "/api/scores", {}, {}, limits);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.failure, "its answer is longer than 65536 bytes");
    EXPECT_TRUE(got.body.empty());
  }
  // Only HTTP is spoken, whatever the address says.
  EXPECT_EQ(httpRequest("GET", "file:///etc/passwd").status, 0);
}

// The real program, run with its own environment; what it printed on each
// stream and its exit status.
struct ProgramRun {
  // Stays -1 when the program could not be started for want of KL_BINARY or a pipe, and is also -1
  // when a signal ended it.
  int status = -1;
  std::string out, err;
};
// Starts the program named by KL_BINARY with just the given environment, collects both streams
// until they close, then waits for its exit status. The path goes straight to execve, which does
// not search PATH.
ProgramRun runProgram(const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
  const char* binary = std::getenv("KL_BINARY");
  ProgramRun run;
  if (binary == nullptr) return run;
  std::vector<std::string> words{binary};
  words.insert(words.end(), args.begin(), args.end());
  // These arrays hold pointers into the strings of words and env, so neither vector may change or
  // go away before execve. Both arrays must end in a null pointer.
  std::vector<char*> argv, envp;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return run;
  const pid_t child = ::fork();
  // The child puts the pipes in place of its standard output and error. If execve fails, _exit
  // ends it with 127 without running the exit handlers or flushing the stdio buffers copied from
  // the test process.
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    ::execve(binary, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its own write ends by now; otherwise its reads would never see the end
  // of the output. Both pipes are watched together, because draining one first could leave the
  // program stuck on the other once that is full.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open = 2;
  // The 20000 ms apply to each wait, not to the whole run: any output starts the time again.
  while (open > 0 && ::poll(fds, 2, 20000) > 0) {
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not only POLLIN, because a closed pipe may report just POLLHUP.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream stays in the array without waking
        // the loop again.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Gives each test its own data folder under /tmp and runs the real program against it, so the
// player's own replays are not touched.
class SubmitFromTheTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also skips the test body, but TearDown still runs; home_ is then empty, which
    // is why it checks before removing.
    if (std::getenv("KL_BINARY") == nullptr) GTEST_SKIP() << "KL_BINARY is not set";
    // A writable array, since mkdtemp replaces the X's in place with the name it made.
    char pattern[] = "/tmp/kl-submit-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
    // Follows from environment(), which sets XDG_DATA_HOME to home_: the program looks for its
    // replays in this folder below it.
    replays_ = home_ / "kestralombardine" / "replays";
    std::filesystem::create_directories(replays_);
  }
  void TearDown() override {
    if (!home_.empty()) std::filesystem::remove_all(home_);
  }
  void write(const std::string& name, const std::string& bytes,
             std::filesystem::file_time_type when) {
    // The stream is a temporary, closed at the end of this statement. Its bytes are thus written
    // before the time is set; a later flush would move the time to the present.
    std::ofstream(replays_ / name, std::ios::binary) << bytes;
    std::filesystem::last_write_time(replays_ / name, when);
  }
  // The whole environment of the program, with nothing inherited, so a server set in the
  // developer's shell cannot change a result. LANG asks for UTF-8 output.
  std::vector<std::string> environment(const std::string& server) const {
    return {"XDG_DATA_HOME=" + home_.string(), "HOME=" + home_.string(), "LANG=C.UTF-8",
            "KESTRALOMBARDINE_SERVER=" + server};
  }
  // Every file of the replays folder with its bytes.
  std::map<std::string, std::string> folder() const {
    // A map sorts by name, so two snapshots compare equal whatever order the directory is listed
    // in.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(replays_)) {
      std::ifstream in(e.path(), std::ios::binary);
      files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }
  std::filesystem::path home_, replays_;
};

TEST_F(SubmitFromTheTerminal, SendsTheNewestReplayAndPrintsTheAnswer) {
  const auto now = std::filesystem::file_time_type::clock::now();
  // File names and file times give the same order here. The empty file is the newest by both, so
  // the program has to pass over it to send "newer game".
  write("2027-01-03-090000.replay", "older game\n", now - std::chrono::hours(2));
  write("2027-01-04-090000.replay", "newer game\n", now - std::chrono::hours(1));
  // A game that has only just begun has written nothing yet.
  write("2027-01-04-100000.replay", "", now);
  StandInServer server([](const HttpRequestSeen&) {
    HttpAnswerGiven given;
    given.status = "201 Created";
    given.body =
        submitted({entry("TAI", "retired", 3, 1851, 1234567, {{"richest", 1}, {"fastest", 1}})})
            .dump();
    return given;
  });
  // The address ends in a slash here, yet the printed link must have only one before "api".
  const ProgramRun run = runProgram({"--submit"}, environment(server.url() + "/"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Accepted: TAI, retired in March 1851 with a net worth of $1,234,567: 1st richest, "
            "1st fastest.\n" +
                server.url() + "/api/games/" + std::string(64, 'a') + "-1\n");
  const std::vector<HttpRequestSeen> seen = server.requests();
  // Exactly one request shows that the older and the empty replay were not sent as well; it also
  // guards the indexing below.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/api/games");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(seen[0].body, "newer game\n");
  // A file named, and a server named by the option rather than the variable.
  const std::string named = (replays_ / "2027-01-03-090000.replay").string();
  const ProgramRun again =
      runProgram({"--submit", named, "--server", server.url()}, environment("http://127.0.0.1:1"));
  EXPECT_EQ(again.status, 0) << again.err;
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].body, "older game\n");
}

TEST_F(SubmitFromTheTerminal, ANetworkFailureIsOneLineAndChangesNothing) {
  write("2027-01-04-090000.replay", "a game\n", std::filesystem::file_time_type::clock::now());
  const auto before = folder();
  std::string url;
  {
    // The server lives only to obtain a real address. It is destroyed at the end of this block, so
    // the runs below find nothing answering at url.
    StandInServer gone([](const HttpRequestSeen&) { return HttpAnswerGiven{}; });
    url = gone.url();
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--submit"}, std::vector<std::string>{"--scores"}}) {
    const ProgramRun run = runProgram(args, environment(url));
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    // Only the start is compared, as the reason after the colon comes from the system or the
    // network library.
    EXPECT_TRUE(
        run.err.starts_with("kestralombardine: cannot reach the hall of fame at " + url + ": "))
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Names and bytes must both match: a failed send may not remove, rename or mark the replay.
  EXPECT_EQ(folder(), before);
  // No replay kept, no server named, a server that is no address.
  std::filesystem::remove(replays_ / "2027-01-04-090000.replay");
  // The server is gone here as well, but the complaint is about the missing replay, so that is
  // looked for before connecting.
  const ProgramRun none = runProgram({"--submit"}, environment(url));
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(none.err.starts_with("kestralombardine: no replay to send in ")) << none.err;
  // This environment holds HOME alone, hence no server. A missing or malformed address exits with
  // 2, as a mistake in the call, while a failed send exits with 1.
  const ProgramRun unnamed = runProgram({"--submit", "x.replay"}, {"HOME=" + home_.string()});
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_EQ(unnamed.err,
            "kestralombardine: --submit needs a server: --server URL or "
            "KESTRALOMBARDINE_SERVER=URL\n");
  const ProgramRun wrong = runProgram({"--scores"}, environment("127.0.0.1:8080"));
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err,
            "kestralombardine: KESTRALOMBARDINE_SERVER must be an http:// or https:// address, "
            "not '127.0.0.1:8080'\n");
}

TEST_F(SubmitFromTheTerminal, ScoresShowsTheServersBoards) {
  StandInServer server([](const HttpRequestSeen& request) {
    HttpAnswerGiven given;
    // One handler serves both boards and tells them apart by the query. Anything that does not ask
    // for the fastest gets the richest.
    const bool fastest = request.target.find("board=fastest") != std::string::npos;
    given.body = Json{
        {"board", fastest ? "fastest" : "richest"},
        {"entries", {entry("TAI", "retired", 3, 1851, 1234567, {{"richest", 1}, {"fastest", 1}})}},
        {"next",
         nullptr}}.dump();
    return given;
  });
  const ProgramRun run = runProgram({"--scores"}, environment(server.url()));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Hall of fame at " + server.url() +
                         ", the richest:\n\n"
                         " 1. March 1851  $1,234,567  TAI  14 months, played in 13:32\n\n"
                         "The fastest:\n\n"
                         " 1. March 1851  $1,234,567  TAI  14 months, played in 13:32\n");
  const std::vector<HttpRequestSeen> seen = server.requests();
  // One request for each board, richest first, each limited to 10 entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/api/scores?limit=10&board=richest");
  EXPECT_EQ(seen[1].target, "/api/scores?limit=10&board=fastest");
}

}  // namespace
}  // namespace kl
