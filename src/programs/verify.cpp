#include "programs/verify.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "flow/program.h"
#include "platform/replay/replaying_platform.h"

namespace kl {
namespace {

// A sum as the panel shows it, with its dollar sign, blanks and the mark of
// a number too wide for its field taken out.
double panelNumber(const std::string& text) {
  std::string digits;
  for (const char c : text)
    if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'E' || c == 'e' || c == '+')
      digits += c;
  return std::strtod(digits.c_str(), nullptr);
}

std::string wholeNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", std::floor(value));
  return text;
}

// "3-1852" from the panel's " 3 - 1852 ".
std::string panelDate(const std::string& text) {
  std::string date;
  for (const char c : text)
    if (c != ' ') date += c;
  return date;
}

std::string endingWord(int status, const GameEndWatch& watch) {
  if (status == 130) return "quit (Ctrl+C)";
  if (status != 0) return "ended by a failure";
  switch (watch.ending()) {
    case GameEndWatch::Ending::saved:
      return "saved";
    case GameEndWatch::Ending::retired:
      return "retired";
    case GameEndWatch::Ending::sunk:
      return "sunk";
    case GameEndWatch::Ending::playing:
    case GameEndWatch::Ending::saving:
      break;
  }
  return "quit";
}

std::string summary(const GameEndWatch& watch) {
  const std::optional<GameEndWatch::Panel> panel = watch.panel();
  if (!panel) return " before the first month";
  const double cash = panelNumber(panel->cash), bank = panelNumber(panel->bank),
               debt = panelNumber(panel->debt);
  // A retirement is told as the hall of fame keeps it.
  const std::optional<Retirement>& retired = watch.retirement();
  const double worth = retired ? static_cast<double>(retired->netWorth) : cash + bank - debt;
  const std::string date = retired ? wholeNumber(retired->month) + "-" + wholeNumber(retired->year)
                                   : panelDate(panel->date);
  return " in " + date + ": cash " + wholeNumber(cash) + ", bank " + wholeNumber(bank) + ", debt " +
         wholeNumber(debt) + ", net worth " + wholeNumber(worth);
}

}  // namespace

std::string replayResultLine(ReplayingPlatform& platform, int status, bool cutShort) {
  // The ending as the last input left it; the sums as the last screen shows them.
  const std::string ending = cutShort ? "cut short" : endingWord(status, platform.watch());
  platform.lookAtTheEnd();
  return ending + summary(platform.watch());
}

VerifyResult verifyReplay(std::string_view bytes) {
  VerifyResult result;
  Replay replay = parseReplay(bytes);
  if (!replay.error.empty()) {
    result.status = 1;
    result.line = replay.error;
    return result;
  }
  ReplayingPlatform platform(std::move(replay));
  Console con(platform);
  int status = 0;
  bool cutShort = false;
  try {
    status = runProgram(con);
    platform.expectUsedUp();
  } catch (const ReplayEnded&) {
    cutShort = true;
  } catch (const ReplayDivergence& divergence) {
    result.status = 3;
    result.line = platform.told(divergence);
  }
  if (result.status == 0) result.line = replayResultLine(platform, status, cutShort);
  platform.lookAtTheEnd();
  result.screen = con.grid();
  result.retirements = platform.watch().retirements();
  if (result.status == 0 && platform.watch().ending() == GameEndWatch::Ending::retired)
    result.retirement = platform.watch().retirement();
  return result;
}

}  // namespace kl
