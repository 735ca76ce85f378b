/*
 * Turns requests into finished answers: it checks the input, asks the store or the verifier, and
 * renders JSON, HTML or plain text. A submission passes through size check, hash, store lookup,
 * verification on the worker pool and storing, and stops at the first step that settles it. Board
 * pages and the HTML page go through a small cache under a mutex, which a newly stored replay
 * clears. Store outages are caught in the methods that read or write entries and become a 503,
 * with the detail going to the log only.
 */
#include "server/hall.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/replay/replay_format.h"
#include "server/text.h"

namespace kl::server {
namespace {

using nlohmann::json;

// Compact output on one line. Invalid UTF-8 in a string is replaced by U+FFFD; the library's
// default handler would throw instead and lose the whole answer.
std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The content type stays at Answer's default, application/json, so only JSON bodies belong here.
Answer jsonAnswer(int status, const json& value) {
  Answer answer;
  answer.status = status;
  answer.body = dump(value);
  return answer;
}

// A date's month or year as a whole number; a resumed save can hold any
// float there, beyond what an integer holds.
json wholeNumber(double value) {
  // Below 9e15 a double still holds each whole number exactly and fits a long long, so 1989.7 goes
  // out as 1989. Converting a double outside the integer's range is undefined behaviour, so larger
  // values stay floating point. NaN fails the comparison and takes that path too, and the library
  // writes it as null.
  const double whole = std::floor(value);
  if (std::fabs(whole) < 9e15) return static_cast<long long>(whole);
  return whole;
}

// The hash goes in unescaped, which suits hex digits; the HTML code escapes the result again for
// its attributes.
std::string replayUrl(const std::string& hash) {
  return "/games/" + hash + ".replay";
}

// The one JSON shape of an entry, shared by the submit, board and single-entry answers, so a
// change here changes them together.
json entryValue(const Entry& entry) {
  const std::string id = entryId(entry.replay, entry.game);
  json rank = nullptr;
  // A place of 0 or less means not known and is left out: richest 3 with fastest 0 gives
  // {"richest": 3}. With neither place, or with a reason for being unranked, rank stays null and
  // does not become an empty object.
  if (entry.unranked.empty() && (entry.richest > 0 || entry.fastest > 0)) {
    rank = json::object();
    if (entry.richest > 0) rank["richest"] = entry.richest;
    if (entry.fastest > 0) rank["fastest"] = entry.fastest;
  }
  return json{{"id", id},
              {"replay", entry.replay},
              {"game", entry.game},
              {"name", entry.name},
              {"ending", entry.ending},
              {"month", wholeNumber(entry.month)},
              {"year", wholeNumber(entry.year)},
              {"cash", entry.cash},
              {"bank", entry.bank},
              {"debt", entry.debt},
              {"net_worth", entry.netWorth},
              {"months", entry.months},
              {"play_seconds", entry.playSeconds},
              {"version", entry.version},
              {"arrived", entry.arrived},
              {"ranked", entry.unranked.empty()},
              {"unranked", entry.unranked.empty() ? json(nullptr) : json(entry.unranked)},
              {"rank", rank},
              {"url", "/api/games/" + id},
              {"replay_url", replayUrl(entry.replay)},
              {"watch_url", "/play/?replay=" + replayUrl(entry.replay)}};
}

// Starting from json::array() makes an empty list come out as []; a default json value would come
// out as null.
json entriesValue(const std::vector<Entry>& entries) {
  json list = json::array();
  for (const Entry& entry : entries) list.push_back(entryValue(entry));
  return list;
}

// "12,345,678" (a minus before it when below zero).
std::string grouped(double value) {
  // The largest double has 309 digits before the point, so 400 characters hold any value printed
  // with %.0f.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", std::fabs(std::floor(value)));
  std::string text = digits, out;
  // A comma goes in wherever the digits still to come are a multiple of three. For -1234567.5 the
  // floor is -1234568; the seven digits get commas before indexes 1 and 4, and the sign is put
  // back last: -1,234,568.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && (text.size() - i) % 3 == 0) out += ',';
    out += text[i];
  }
  return (value < 0 && out != "0" ? "-" : "") + out;
}

// Floors both parts as the JSON does, so 3.7 and 1989.2 read 3-1989. They are printed as doubles,
// which needs no integer conversion; snprintf cuts an extreme value to 95 characters.
std::string dateOf(const Entry& entry) {
  char text[96];
  std::snprintf(text, sizeof text, "%.0f-%.0f", std::floor(entry.month), std::floor(entry.year));
  return text;
}

// Rounds to whole seconds before splitting, so 3599.6 becomes 3600 and reads "1 h 00 min", not 59
// minutes and 60 seconds. 125 reads "2 min 05 s", and 3725 reads "1 h 02 min" with its seconds
// dropped. Negative times count as 0.
std::string playTime(double seconds) {
  const long total = std::lround(std::clamp(seconds, 0.0, 1e15));
  char text[64];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld h %02ld min", total / 3600, total / 60 % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld min %02ld s", total / 60, total % 60);
  }
  return text;
}

std::string links(const Entry& entry) {
  const std::string url = htmlEscape(replayUrl(entry.replay));
  return "<a href=\"/play/?replay=" + url + "\">watch</a> <a href=\"" + url + "\">replay</a>";
}

// The placeholder is markup and goes in as it is; a real name is player input and must pass
// through htmlEscape.
std::string nameCell(const Entry& entry) {
  return entry.name.empty() ? std::string("<i>(no name)</i>") : htmlEscape(entry.name);
}

// The title is inserted unescaped, so callers must pass fixed text. The place shown is the one for
// the board asked for, since an entry carries both.
std::string boardTable(const std::string& title, Board board, const std::vector<Entry>& entries) {
  std::string out = "<section><h2>" + title + "</h2>\n";
  if (entries.empty()) return out + "<p>No retirement yet.</p></section>\n";
  out +=
      "<table><thead><tr><th>#</th><th>Name</th><th>Retired</th><th>Fortune</th><th>Months</th>"
      "<th>Time played</th><th></th></tr></thead><tbody>\n";
  for (const Entry& entry : entries) {
    out += "<tr><td>" + std::to_string(board == Board::richest ? entry.richest : entry.fastest) +
           "</td><td>" + nameCell(entry) + "</td><td>" + dateOf(entry) + "</td><td class=\"n\">$" +
           grouped(entry.netWorth) + "</td><td class=\"n\">" + std::to_string(entry.months) +
           "</td><td class=\"n\">" + playTime(entry.playSeconds) + "</td><td>" + links(entry) +
           "</td></tr>\n";
  }
  return out + "</tbody></table></section>\n";
}

// Takes ranked and unranked games alike; the Board column shows the reason when there is one.
std::string recentTable(const std::vector<Entry>& entries) {
  std::string out = "<section><h2>Recent games</h2>\n";
  if (entries.empty()) return out + "<p>No game yet.</p></section>\n";
  out +=
      "<table><thead><tr><th>Name</th><th>Ended</th><th>Date</th><th>Fortune</th><th>Months</th>"
      "<th>Arrived</th><th>Board</th><th></th></tr></thead><tbody>\n";
  for (const Entry& entry : entries) {
    out += "<tr><td>" + nameCell(entry) + "</td><td>" + htmlEscape(entry.ending) + "</td><td>" +
           dateOf(entry) + "</td><td class=\"n\">$" + grouped(entry.netWorth) +
           "</td><td class=\"n\">" + std::to_string(entry.months) + "</td><td>" +
           htmlEscape(entry.arrived) + "</td><td>" +
           (entry.unranked.empty() ? std::string("ranked") : htmlEscape(entry.unranked)) +
           "</td><td>" + links(entry) + "</td></tr>\n";
  }
  return out + "</tbody></table></section>\n";
}

// What the database said, on the log beside the request's 503.
void tellDatabaseTrouble(const StoreUnavailable& trouble) {
  // The text is passed through logSafe and written with a single call, newline included. Clients
  // get a general sentence instead of these details.
  const std::string line = "database unavailable: " + logSafe(trouble.what()) + "\n";
  std::fputs(line.c_str(), stderr);
}

// Placed inside the page's style element, which is why the page's Content-Security-Policy has to
// allow inline styles.
const char* kStyle =
    "body{font-family:sans-serif;background:#000;color:#aaa;margin:1em auto;max-width:64em}"
    "h1,h2{color:#ff5}a{color:#5ff}table{border-collapse:collapse;width:100%}"
    "th,td{padding:.2em .6em;text-align:left}td.n{text-align:right}"
    "tbody tr:nth-child(odd){background:#111}";

}  // namespace

// The reason is a short fixed token for programs, the line a sentence for people. Being static, it
// counts nothing in the metrics; submit adds that itself.
Answer Hall::refusal(int status, std::string_view reason, std::string_view line) {
  return jsonAnswer(status, json{{"error", line}, {"reason", reason}});
}

std::string entryJson(const Entry& entry) {
  return dump(entryValue(entry));
}

// Keeps a reference to the store, which must outlive the hall, and a copy of the settings.
Hall::Hall(Store& store, const HallSettings& settings)
    : store_(store), settings_(settings), pool_(settings.workers, settings.queueLength) {}

// Returns a copy made under the lock, so the caller can use it after another thread clears or
// replaces the entry. A stale answer is erased when it is next asked for. The steady clock keeps
// ages right when the system time is changed.
std::optional<Answer> Hall::cached(const std::string& key) {
  std::lock_guard guard(cacheMutex_);
  const auto found = cache_.find(key);
  if (found == cache_.end()) return std::nullopt;
  if (std::chrono::steady_clock::now() - found->second.first > std::chrono::seconds(1)) {
    cache_.erase(found);
    return std::nullopt;
  }
  return found->second.second;
}

void Hall::keep(const std::string& key, const Answer& answer) {
  // Only successes are held, so a 503 from a short outage is not repeated once the database is
  // back.
  if (answer.status != 200) return;
  std::lock_guard guard(cacheMutex_);
  cache_.insert_or_assign(key, std::pair(std::chrono::steady_clock::now(), answer));
}

void Hall::forgetCached() {
  std::lock_guard guard(cacheMutex_);
  cache_.clear();
}

Answer Hall::info() const {
  return jsonAnswer(200, json{{"name", "kestralombardine"}, {"version", gameVersion()}});
}

// Runs on the request's thread and blocks until a worker has replayed the game. The cheap checks
// come first, so oversized, empty or already stored input never takes a place in the queue.
Answer Hall::submit(std::string_view bytes) {
  const auto refuse = [this](int status, std::string_view reason, std::string_view line) {
    metrics_.refusal(std::string(reason));
    return refusal(status, reason, line);
  };
  if (bytes.size() > settings_.budget.maxBytes)
    return refuse(
        413, "too large",
        "The replay is larger than " + std::to_string(settings_.budget.maxBytes) + " bytes.");
  if (bytes.empty()) return refuse(400, "damaged", "The body is empty: send a replay file.");
  // The hash of the exact bytes is the replay's identity. The same file sent again is answered
  // with 200 and its stored entries, without another verification; a single differing byte makes
  // it a new replay.
  const std::string hash = sha256Hex(bytes);
  try {
    if (std::optional<Added> held = store_.held(hash))
      return jsonAnswer(200, json{{"replay", hash}, {"entries", entriesValue(held->entries)}});
  } catch (const StoreUnavailable& trouble) {
    tellDatabaseTrouble(trouble);
    return refuse(503, "database", "The hall of fame's database is unavailable; try again later.");
  }

  const auto started = std::chrono::steady_clock::now();
  // A std::promise can only be moved; holding it through a shared_ptr lets the job below be
  // copied.
  auto promise = std::make_shared<std::promise<Report>>();
  std::future<Report> done = promise->get_future();
  const Budget budget = settings_.budget;
  // The job owns its copy of the bytes and budget and touches no member of the hall, so it needs
  // no lock.
  const bool queued = pool_.tryPost([promise, copy = std::string(bytes), budget] {
    try {
      promise->set_value(verifySubmission(copy, budget));
    } catch (...) {
      // Hands an exception to the waiting thread, where done.get() throws it again; without this
      // it would escape into the worker.
      promise->set_exception(std::current_exception());
    }
  });
  if (!queued)
    return refuse(503, "busy", "The server is verifying as many games as it can; try again soon.");
  // The clock started before the job was queued, so the measured seconds include the wait for a
  // free worker.
  const Report report = done.get();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // Indexed by the report's status: 1 and 2 both count as damaged, and a number outside 0 to 5 is
  // treated as 1. The table, the range check and the switch below must change together.
  static constexpr const char* kOutcomes[] = {"verified",  "damaged",     "damaged",
                                              "divergent", "over budget", "version"};
  const int status = report.status >= 0 && report.status <= 5 ? report.status : 1;
  metrics_.verification(kOutcomes[status], seconds);
  switch (status) {
    case 0:
      break;
    case 3:
      return refuse(422, "divergent", report.line);
    case 4:
      return refuse(413, "over budget", report.line);
    case 5:
      return refuse(422, "version", report.line);
    default:
      return refuse(400, "damaged", report.line);
  }

  NewReplay replay;
  replay.hash = hash;
  replay.bytes = std::string(bytes);
  replay.version = report.version;
  replay.arrived = isoTime(std::chrono::system_clock::now());
  replay.games = report.games;
  // Names arrive in code page 437, while JSON and the HTML page are UTF-8, so they are converted
  // once, before storing.
  for (Game& game : replay.games) game.name = cp437ToUtf8(game.name);
  replay.savesWritten = report.savesWritten;
  try {
    // Another request may have stored the same bytes while this one was being verified. Then
    // created is false, the answer is 200 instead of 201, and the cache is left as it is.
    const Added added = store_.add(replay);
    if (added.created) forgetCached();
    return jsonAnswer(added.created ? 201 : 200,
                      json{{"replay", hash}, {"entries", entriesValue(added.entries)}});
  } catch (const StoreUnavailable& trouble) {
    tellDatabaseTrouble(trouble);
    return refuse(503, "database", "The hall of fame's database is unavailable; try again later.");
  }
}

Answer Hall::scores(const std::optional<std::string>& boardName,
                    const std::optional<std::string>& limitText,
                    const std::optional<std::string>& afterText) {
  Board board = Board::richest;
  if (boardName && *boardName == "fastest") {
    board = Board::fastest;
  } else if (boardName && *boardName != "richest") {
    return refusal(400, "bad request", "The board is richest or fastest.");
  }
  int limit = 50;
  if (limitText) {
    const std::string& text = *limitText;
    // At most three digits keeps std::stoi from overflowing. "007" gives 7, while "", "-5" and
    // "1000" become 0 and fail the range check.
    const bool digits = !text.empty() && text.size() <= 3 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    limit = digits ? std::stoi(text) : 0;
    if (limit < 1 || limit > 100)
      return refusal(400, "bad request", "The limit is a number from 1 to 100.");
  }
  // Only first pages are kept: at most two boards of a hundred limits.
  const std::string key =
      std::string(board == Board::richest ? "richest " : "fastest ") + std::to_string(limit);
  if (!afterText) {
    if (std::optional<Answer> answer = cached(key)) return *answer;
  }
  std::optional<EntryId> after;
  // A page after the first needs a cursor naming a replay and a game number of at least 1. It
  // bypasses the cache both ways.
  if (afterText) {
    after = parseEntryId(*afterText);
    if (!after || after->game < 1)
      return refusal(400, "bad request", "The cursor is the \"next\" of the page before.");
  }
  try {
    bool more = false;
    const std::vector<Entry> entries =
        store_.board(board, limit, after ? std::optional(after->replay) : std::nullopt,
                     after ? after->game : 0, more);
    json next = nullptr;
    // The last entry's id is the cursor the client sends back as `after` for the next page; null
    // tells it that the list has ended.
    if (more && !entries.empty()) next = entryId(entries.back().replay, entries.back().game);
    Answer answer = jsonAnswer(200, json{{"board", board == Board::richest ? "richest" : "fastest"},
                                         {"entries", entriesValue(entries)},
                                         {"next", next}});
    if (!afterText) keep(key, answer);
    return answer;
  } catch (const std::invalid_argument&) {
    return refusal(400, "bad request", "The cursor names no entry.");
  } catch (const StoreUnavailable& trouble) {
    tellDatabaseTrouble(trouble);
    return refusal(503, "database", "The hall of fame's database is unavailable; try again later.");
  }
}

Answer Hall::game(std::string_view id) {
  const std::optional<EntryId> parsed = parseEntryId(id);
  if (!parsed)
    return refusal(400, "bad request", "An entry is named by its replay's SHA-256 and its number.");
  try {
    // A game number below 1 is read as 1, whereas the cursor in scores refuses it.
    const std::optional<Entry> found = store_.entry(parsed->replay, std::max(parsed->game, 1));
    if (!found) return refusal(404, "not found", "No such entry.");
    return jsonAnswer(200, entryValue(*found));
  } catch (const StoreUnavailable& trouble) {
    tellDatabaseTrouble(trouble);
    return refusal(503, "database", "The hall of fame's database is unavailable; try again later.");
  }
}

// Answers in plain text, errors included. A malformed hash gets the same 404 as an unknown one and
// never reaches the store.
Answer Hall::replay(std::string_view hash, std::string_view ifNoneMatch) {
  Answer answer;
  answer.type = "text/plain; charset=us-ascii";
  if (!isSha256Hex(hash)) {
    answer.status = 404;
    answer.body = "No such replay.\n";
    return answer;
  }
  const std::string tag = "\"" + std::string(hash) + "\"";
  try {
    std::optional<std::string> bytes = store_.replayBytes(std::string(hash));
    if (!bytes) {
      answer.status = 404;
      answer.body = "No such replay.\n";
      return answer;
    }
    // The address contains the hash of the content, so the bytes behind it cannot change and may
    // be cached for a year. The headers are set only once the replay is found, so a 404 or 503
    // does not carry that lifetime.
    answer.headers = {{"ETag", tag},
                      {"Cache-Control", "public, max-age=31536000, immutable"},
                      {"Content-Disposition", "inline; filename=\"kestralombardine.replay\""}};
    // Tested after the lookup, so a missing replay is a 404 even with a matching tag. The
    // comparison is exact, quotes included; any other value, such as a list of tags, gets the full
    // bytes.
    if (ifNoneMatch == tag || ifNoneMatch == "*") {
      answer.status = 304;
      return answer;
    }
    answer.body = std::move(*bytes);
    return answer;
  } catch (const StoreUnavailable& trouble) {
    tellDatabaseTrouble(trouble);
    answer.status = 503;
    answer.body = "The hall of fame's database is unavailable; try again later.\n";
    return answer;
  }
}

Answer Hall::page() {
  // The key "/" cannot collide with those of scores, which begin with a board's name.
  if (std::optional<Answer> kept = cached("/")) return *kept;
  Answer answer;
  answer.type = "text/html; charset=utf-8";
  try {
    bool more = false;
    // The store requires the `more` argument, but the page shows just the first 20 of each list
    // and ignores it.
    const std::vector<Entry> richest = store_.board(Board::richest, 20, std::nullopt, 0, more);
    const std::vector<Entry> fastest = store_.board(Board::fastest, 20, std::nullopt, 0, more);
    const std::vector<Entry> recent = store_.recent(20);
    answer.body = std::string(
                      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                      "<title>Kestralombardine: hall of fame</title><style>") +
                  kStyle +
                  "</style></head>\n<body><h1>Kestralombardine: hall of fame</h1>\n"
                  "<p>Every fortune here was played again from its replay by the game itself. "
                  "<a href=\"/play/\">Play</a>.</p>\n" +
                  boardTable("The richest", Board::richest, richest) +
                  boardTable("The fastest to retire", Board::fastest, fastest) +
                  recentTable(recent) + "<p>Version " + htmlEscape(gameVersion()) +
                  ".</p></body></html>\n";
  } catch (const StoreUnavailable& trouble) {
    tellDatabaseTrouble(trouble);
    answer.status = 503;
    answer.body =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Kestralombardine"
        "</title></head><body><p>The hall of fame's database is unavailable; try again "
        "later.</p></body></html>\n";
  }
  // Set for the error page as well. The policy blocks scripts and framing, so adding a script or
  // an image here means changing it too.
  answer.headers = {{"Content-Security-Policy",
                     "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'"}};
  keep("/", answer);
  return answer;
}

// Asks the store on each call and bypasses the cache, so the status reflects the database at that
// moment.
Answer Hall::health() {
  Answer answer;
  answer.type = "text/plain; charset=us-ascii";
  const bool up = store_.reachable();
  answer.status = up ? 200 : 503;
  answer.body = up ? "ok\n" : "database unavailable\n";
  return answer;
}

// The content type is that of the Prometheus text format. Queue length and thread count are read
// from the pool at the time of the call.
Answer Hall::metricsText() {
  Answer answer;
  answer.type = "text/plain; version=0.0.4; charset=utf-8";
  answer.body = metrics_.text(pool_.queued(), pool_.threads());
  return answer;
}

}  // namespace kl::server
