/*
 * Sends a replay to a hall of fame server, or fetches its two boards, and tells the user the
 * result. submitCommand and sharedScoresCommand make the requests; submissionOutcome and
 * boardsOutcome turn the answers into lines and an exit status without any input or output of
 * their own, and report prints them. In between, readEntry checks each JSON entry and refuses one
 * that lacks a required field. Text from the server passes through shown, plainPath or the name
 * conversion before it is printed.
 */
#include "programs/hall_of_fame_client.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/platform.h"
#include "core/printable.h"
#include "platform/files/file_store.h"
#include "platform/files/hall_of_fame.h"
#include "platform/replay/replay_files.h"

namespace kl {
namespace {

using Json = nlohmann::json;

// The API nests no deeper than a rank in an entry in a list; anything
// deeper is dropped while it is read.
constexpr int kDepthLimit = 4;
// The longest text of the server shown: a name, a reason, an address.
constexpr std::size_t kTextShown = 300;

// The last argument turns exceptions off: a body that is not JSON gives a discarded value. That is
// no object, so member finds nothing in it and callers need no separate check.
Json parseJson(const std::string& body) {
  return Json::parse(
      body, [](int depth, Json::parse_event_t, Json&) { return depth <= kDepthLimit; }, false);
}

// The server's text as a terminal may show it, cut to a line's length.
std::string shown(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Tested before each byte is added, so whatever printable makes of one byte is never cut in
    // half, and the dots appear only when text is left over.
    if (out.size() >= kTextShown) return out + "...";
    out += printable(text.substr(i, 1));
  }
  return out;
}

// The server's address without a trailing slash, to put the API's paths after.
std::string base(std::string_view server) {
  while (server.ends_with('/')) server.remove_suffix(1);
  // All trailing slashes are gone, so a path that starts with one can simply be appended.
  return std::string(server);
}

// The pointer leads into object and is good only as long as the caller keeps that value. Null
// stands for a missing key and for a value that is no object.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A value of the wrong type is treated like a missing one; numberOf does the same.
std::optional<std::string> textOf(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<double> numberOf(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  // Infinity or NaN would make the later conversions to whole numbers undefined.
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// A whole number of at least 1, as a rank is.
std::optional<long> rankOf(const Json& object, const char* key) {
  // 0, 1.5 and -3 give no rank. Up to 1e15 a double still holds each whole number exactly.
  const std::optional<double> number = numberOf(object, key);
  if (!number || *number < 1 || *number > 1e15 || *number != std::floor(*number))
    return std::nullopt;
  return static_cast<long>(*number);
}

// What the server said of one game, as far as readEntry accepted it. The fields down to months are
// required; the others keep their defaults when they are missing or of the wrong type.
struct Entry {
  std::string name;  // code page 437 when it could be read back so
  bool nameIsCp437 = false;
  std::string ending;
  float month = 0;
  float year = 0;
  float netWorth = 0;
  double months = 0;
  double playSeconds = -1;  // negative: not said
  bool ranked = false;
  std::string unranked;
  std::optional<long> richest, fastest;
  std::string url;  // a path on the server, checked; empty: none
};

// A path on the server that is safe to print and to open: printable ASCII
// from the root, no blank.
bool plainPath(std::string_view path) {
  // Two slashes at the start would name another host when read as a URL reference.
  return path.starts_with('/') && !path.starts_with("//") && path.size() <= kTextShown &&
         std::all_of(path.begin(), path.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// Nothing comes back if a required field is missing, and both callers then give up the whole
// answer rather than skip the entry.
std::optional<Entry> readEntry(const Json& json) {
  Entry entry;
  const auto name = textOf(json, "name");
  const auto ending = textOf(json, "ending");
  const auto month = numberOf(json, "month");
  const auto year = numberOf(json, "year");
  const auto worth = numberOf(json, "net_worth");
  const auto months = numberOf(json, "months");
  if (!name || !ending || !month || !year || !worth || !months) return std::nullopt;
  // nameShown needs to know which form was kept: code page 437 goes through retirementNameText,
  // anything else through shown.
  if (auto cp437 = nameFromUtf8Text(*name)) {
    entry.name = std::move(*cp437);
    entry.nameIsCp437 = true;
  } else {
    entry.name = *name;
  }
  entry.ending = *ending;
  entry.month = static_cast<float>(*month);
  entry.year = static_cast<float>(*year);
  entry.netWorth = static_cast<float>(*worth);
  entry.months = *months;
  // A negative time is ignored, since -1 already means that none was given.
  if (const auto seconds = numberOf(json, "play_seconds"); seconds && *seconds >= 0)
    entry.playSeconds = *seconds;
  if (const Json* ranked = member(json, "ranked"); ranked != nullptr && ranked->is_boolean())
    entry.ranked = ranked->get<bool>();
  if (const auto why = textOf(json, "unranked")) entry.unranked = *why;
  // A missing or malformed rank leaves both places empty even if the entry says it is ranked;
  // entrySentence allows for that.
  if (const Json* rank = member(json, "rank"); rank != nullptr && rank->is_object()) {
    entry.richest = rankOf(*rank, "richest");
    entry.fastest = rankOf(*rank, "fastest");
  }
  // An unfit path costs only the link, not the entry.
  if (const auto url = textOf(json, "url"); url && plainPath(*url)) entry.url = *url;
  return entry;
}

std::string nameShown(const Entry& entry, bool utf8) {
  if (entry.name.empty()) return "(no name)";
  return entry.nameIsCp437 ? retirementNameText(entry.name, utf8) : shown(entry.name);
}

// How many columns a shown name takes: its code points.
std::size_t columns(std::string_view text) {
  // Counts the bytes that do not continue a UTF-8 character (those not of the form 10xxxxxx), so a
  // letter stored in two bytes counts once.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  }));
}

std::string dateShown(const Entry& entry) {
  // Only the date matters here; the empty name and the zero fortune are fillers.
  return retirementDateText(Retirement("", entry.month, entry.year, 0));
}

std::string worthShown(float worth) {
  // The sign goes before the dollar, so fortuneText is given the amount without it.
  return worth < 0 ? "-$" + fortuneText(-worth) : "$" + fortuneText(worth);
}

std::string ordinal(long n) {
  // The last two digits decide first: 11, 12 and 13 take th, and so does 112, while 21 goes on to
  // st.
  const long tens = n % 100;
  const long ones = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th"
                       : ones == 1              ? "st"
                       : ones == 2              ? "nd"
                       : ones == 3              ? "rd"
                                                : "th";
  return std::to_string(n) + suffix;
}

std::string monthsShown(double months) {
  // The cap comes before the cast, which would be undefined for a number too large. Fractions are
  // cut, so 1.9 reads 1 month.
  const long whole = static_cast<long>(std::min(months, 1e15));
  return std::to_string(whole) + (whole == 1 ? " month" : " months");
}

// Hours, minutes and seconds as a clock shows them: 1:02:03, 13:32.
std::string durationShown(double seconds) {
  // 3723 seconds give 1 hour, 62 % 60 = 2 minutes and 3 seconds: 1:02:03. 812 seconds have no hour
  // and give 13:32. The cap keeps the cast in range and the text within its buffer.
  const long total = static_cast<long>(std::min(std::floor(seconds), 1e12));
  const long hours = total / 3600, minutes = total / 60 % 60, rest = total % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", minutes, rest);
  }
  return text;
}

// The one entry the answer is told by: the best ranked, else the last.
std::size_t entryToTell(const std::vector<Entry>& entries) {
  // With none ranked, the last retirement says more than a quit after it.
  std::size_t chosen = entries.size() - 1;
  // Needs at least one entry. The test comes before the decrement, so the unsigned index ends
  // after 0 without wrapping.
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (entries[i].ending == "retired") {
      chosen = i;
      break;
    }
  }
  // Any ranked entry beats an unranked choice; after that the smaller richest rank wins, and an
  // entry without one counts as behind them all. With ranks 3 and 7, both retired, the choice
  // starts at the second and moves to the first.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (!e.ranked) continue;
    const Entry& best = entries[chosen];
    if (!best.ranked || e.richest.value_or(1L << 62) < best.richest.value_or(1L << 62)) chosen = i;
  }
  return chosen;
}

std::string entrySentence(const Entry& e, bool utf8) {
  std::string text = nameShown(e, utf8) + ", " + shown(e.ending);
  // A month below 1 is no date, so the sentence does without it.
  if (e.month >= 1) text += " in " + dateShown(e);
  text += " with a net worth of " + worthShown(e.netWorth);
  if (e.ranked) {
    std::vector<std::string> ranks;
    if (e.richest) ranks.push_back(ordinal(*e.richest) + " richest");
    if (e.fastest) ranks.push_back(ordinal(*e.fastest) + " fastest");
    // Ranked, but with no usable place: say at least that much.
    if (ranks.empty()) ranks.emplace_back("ranked");
    text += ": ";
    for (std::size_t i = 0; i < ranks.size(); ++i) text += (i > 0 ? ", " : "") + ranks[i];
  } else {
    text += ": kept unranked";
    if (!e.unranked.empty()) text += ", " + shown(e.unranked);
  }
  // submissionOutcome takes this full stop off again to add the game's number, so the sentence
  // must end in exactly one.
  return text + ".";
}

// The server's own words for a refusal, or its status when it gave none.
std::string reasonOf(const HttpAnswer& answer) {
  // Also serves bodies that are not JSON, such as a proxy's HTML page: they have no error text,
  // and the status is shown.
  const Json json = parseJson(answer.body);
  if (const auto error = textOf(json, "error"); error && !error->empty()) return shown(*error);
  return "HTTP status " + std::to_string(answer.status);
}

// The line goes to err and out stays empty, so a failure prints nothing on standard output.
ClientOutcome failure(int status, std::string line) {
  ClientOutcome outcome;
  outcome.status = status;
  outcome.err.push_back(std::move(line));
  return outcome;
}

// What an answer that is not the one asked for means.
ClientOutcome unexpected(const HttpAnswer& answer, std::string_view server) {
  const std::string where = "the hall of fame at " + shown(server);
  // Status 0 means that no HTTP answer came; the reason is then in failure, not in a body.
  if (answer.status == 0) return failure(1, "cannot reach " + where + ": " + shown(answer.failure));
  // A redirect is reported rather than followed here, so the user decides whether the replay goes
  // to the other address.
  if (answer.status >= 300 && answer.status < 400) {
    return failure(1, where + " answers " + std::to_string(answer.status) + ", pointing to " +
                          (answer.location.empty() ? "no address" : shown(answer.location)) +
                          ": give that address to --server");
  }
  // 429 is too many requests and 503 a service not available: both pass with time, unlike the
  // other statuses.
  if (answer.status == 429 || answer.status == 503) {
    // The server's words may already say when to come back.
    const std::string reason = reasonOf(answer);
    // Looks for the advice in the server's text so that it is not given twice.
    const bool saysWhen = reason.find("try again") != std::string::npos ||
                          reason.find("wait a moment") != std::string::npos;
    return failure(1,
                   where + " takes nothing now: " + reason + (saysWhen ? "" : "; try again later"));
  }
  return failure(1, where + " answers " + reasonOf(answer));
}

}  // namespace

ClientOutcome submissionOutcome(const HttpAnswer& answer, std::string_view server,
                                std::string_view sent, bool utf8) {
  // These statuses are about the file sent, not about the server, so they are kept apart from
  // unexpected.
  if (answer.status == 400 || answer.status == 413 || answer.status == 422) {
    // As --verify tells them: a game that parts from its replay by 3, a
    // replay of another version by 5, a file that is no replay (or one too
    // slow to verify) by 1.
    const std::optional<std::string> reason = textOf(parseJson(answer.body), "reason");
    // The reason counts only with 422. If the body gives none, the empty optional equals neither
    // word and the status is 1.
    const int status = answer.status != 422    ? 1
                       : reason == "version"   ? 5
                       : reason == "divergent" ? 3
                                               : 1;
    return failure(status, "the hall of fame at " + shown(server) + " refuses " + shown(sent) +
                               ": " + reasonOf(answer));
  }
  if (answer.status != 200 && answer.status != 201) return unexpected(answer, server);
  const Json json = parseJson(answer.body);
  const Json* list = member(json, "entries");
  if (list == nullptr || !list->is_array())
    return failure(1, "the hall of fame at " + shown(server) + " answers with no entries");
  std::vector<Entry> entries;
  for (const Json& item : *list) {
    std::optional<Entry> entry = readEntry(item);
    // One bad entry fails the answer, as leaving it out would shift the game numbers told below.
    if (!entry) return failure(1, "the hall of fame at " + shown(server) + " answers a bad entry");
    entries.push_back(std::move(*entry));
  }
  ClientOutcome outcome;
  // 201 means that this request created the record, 200 that the server had it before.
  const std::string held = answer.status == 201 ? "Accepted: " : "Already held: ";
  // Must come before entryToTell, which cannot choose from an empty list.
  if (entries.empty()) {
    outcome.out.push_back(held + "the replay holds no game that ended.");
    return outcome;
  }
  const std::size_t told = entryToTell(entries);
  std::string line = held + entrySentence(entries[told], utf8);
  if (entries.size() > 1) {
    // Reopens the sentence: its full stop goes, and the addition, such as (game 2 of 3 in the
    // replay), brings a new one.
    line.pop_back();
    line += " (game " + std::to_string(told + 1) + " of " + std::to_string(entries.size()) +
            " in the replay).";
  }
  outcome.out.push_back(line);
  // The path was checked to start with a slash and base has none at its end, so the two join with
  // exactly one.
  if (!entries[told].url.empty()) outcome.out.push_back(base(server) + entries[told].url);
  return outcome;
}

ClientOutcome boardsOutcome(const HttpAnswer& richest, const HttpAnswer& fastest,
                            std::string_view server, bool utf8) {
  ClientOutcome outcome;
  struct Board {
    const HttpAnswer& answer;
    const char* title;
  };
  const Board boards[] = {{richest, "the richest"}, {fastest, "the fastest"}};
  bool any = false;
  std::vector<std::string> lines;
  for (const Board& board : boards) {
    // Returns at the first board that failed, dropping lines already built: the user gets both
    // boards or one error. sharedScoresCommand relies on this order.
    if (board.answer.status != 200) return unexpected(board.answer, server);
    const Json json = parseJson(board.answer.body);
    const Json* list = member(json, "entries");
    if (list == nullptr || !list->is_array())
      return failure(1, "the hall of fame at " + shown(server) + " answers no board");
    std::vector<Entry> entries;
    for (const Json& item : *list) {
      // Holds the limit even if the server sends more than was asked for; entries beyond it are
      // not looked at.
      if (entries.size() == static_cast<std::size_t>(kBoardShown)) break;
      std::optional<Entry> entry = readEntry(item);
      if (!entry)
        return failure(1, "the hall of fame at " + shown(server) + " answers a bad entry");
      entries.push_back(std::move(*entry));
    }
    any = any || !entries.empty();
    // Only the first heading names the server. The second is made from the title with a capital:
    // taking 32 from an ASCII small letter turns t into T, which gives The fastest:.
    lines.push_back(lines.empty() ? "Hall of fame at " + shown(server) + ", " + board.title + ":"
                                  : std::string(1, static_cast<char>(board.title[0] - 32)) +
                                        (board.title + 1) + ":");
    lines.emplace_back();
    // The widths are the largest in this board, measured before any row is written, so the
    // subtractions below cannot go under zero. Names are measured in characters, as their bytes
    // may be more than the columns they fill.
    std::size_t dateWidth = 0, worthWidth = 0, nameWidth = 0;
    for (const Entry& e : entries) {
      dateWidth = std::max(dateWidth, dateShown(e).size());
      worthWidth = std::max(worthWidth, worthShown(e.netWorth).size());
      nameWidth = std::max(nameWidth, columns(nameShown(e, utf8)));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      const std::string rank = std::to_string(i + 1) + ".";
      // Lines the ranks up on the right: 1. gets one blank, 10. none. The min keeps the unsigned
      // subtraction from wrapping at 100.
      std::string line(3 - std::min<std::size_t>(3, rank.size()), ' ');
      const std::string date = dateShown(e), worth = worthShown(e.netWorth),
                        name = nameShown(e, utf8);
      line += rank;
      line += ' ';
      line += date;
      line.append(dateWidth - date.size() + 2, ' ');
      // Blanks before the amount align it on the right; dates and names are padded after their
      // text instead.
      line.append(worthWidth - worth.size(), ' ');
      line += worth;
      line += "  ";
      line += name;
      line.append(nameWidth - columns(name) + 2, ' ');
      line += monthsShown(e.months);
      if (e.playSeconds >= 0) line += ", played in " + durationShown(e.playSeconds);
      lines.push_back(line);
    }
    if (entries.empty()) lines.emplace_back("  (none yet)");
    lines.emplace_back();
  }
  // With nothing on either board, one hint replaces the headings and the (none yet) lines. A
  // single empty board keeps its place.
  if (!any) {
    outcome.out.push_back("The hall of fame at " + shown(server) +
                          " is empty: retire a millionaire and send the game with --submit.");
    return outcome;
  }
  // Each board ends with a blank line; the last one is not wanted.
  lines.pop_back();
  outcome.out = std::move(lines);
  return outcome;
}

namespace {

int report(const ClientOutcome& outcome) {
  for (const std::string& line : outcome.err) std::cerr << "kestralombardine: " << line << '\n';
  for (const std::string& line : outcome.out) std::cout << line << '\n';
  // Flushing here makes a failed write, for instance to a full disk, show up in the stream's state
  // while the exit status can still tell it. Status 1 then replaces the outcome's own.
  std::cout << std::flush;
  if (!std::cout) {
    std::cerr << "kestralombardine: cannot write the output\n";
    return 1;
  }
  return outcome.status;
}

}  // namespace

int submitCommand(const std::string& file, const std::string& server, const std::string& dataFolder,
                  bool utf8, const HttpLimits& limits) {
  std::string path = file;
  // The data folder matters only when no file was named, so a named file can be sent even without
  // one.
  if (path.empty()) {
    if (dataFolder.empty())
      return report(failure(1, std::string("no replay to send: ") + kNoDataFolder));
    const std::string folder = dataFolder + "/" + kReplaysFolderName;
    path = newestReplay(folder);
    if (path.empty()) {
      return report(failure(1, "no replay to send in " + printable(folder) +
                                   ": play a game first, or name a file: --submit FILE"));
    }
  }
  // Read in full before the request, so a file with an error is reported here and nothing is sent.
  const ReplayFile replay = readReplayFile(path);
  if (!replay.error.empty())
    return report(failure(1, printable(path) + ": " + printable(replay.error)));
  const HttpAnswer answer = httpRequest("POST", base(server) + "/api/games", replay.bytes,
                                        "application/octet-stream", limits);
  // The path goes along so that a refusal can name the file, which helps most when newestReplay
  // chose it.
  return report(submissionOutcome(answer, server, path, utf8));
}

int sharedScoresCommand(const std::string& server, bool utf8, const HttpLimits& limits) {
  // Both requests share this address and limit and differ only in the board.
  const std::string scores = base(server) + "/api/scores?limit=" + std::to_string(kBoardShown);
  const HttpAnswer richest = httpRequest("GET", scores + "&board=richest", {}, {}, limits);
  // One line for a server that cannot be reached, not two.
  if (richest.status != 200) return report(boardsOutcome(richest, richest, server, utf8));
  // Asked for only once the first board has come. Until then boardsOutcome gets the first answer
  // twice, which is enough, as it stops at the first status other than 200.
  const HttpAnswer fastest = httpRequest("GET", scores + "&board=fastest", {}, {}, limits);
  return report(boardsOutcome(richest, fastest, server, utf8));
}

}  // namespace kl
