#include "server/verification.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

#include "platform/replay/replay_format.h"
#include "programs/verify.h"

namespace kl::server {
namespace {

// "kestralombardine replay 1 game 1.0.0": the last word of the first line.
std::string headerVersion(std::string_view bytes) {
  const std::string_view first = bytes.substr(0, bytes.find('\n'));
  const std::size_t game = first.rfind(" game ");
  if (game == std::string_view::npos) return {};
  std::string version(first.substr(game + 6));
  if (!version.empty() && version.back() == '\r') version.pop_back();
  return version;
}

// From the result line "quit in 8-1850: cash 19, bank 62, debt 10930, net worth -10849".
Game gameOfLine(const std::string& line) {
  Game game;
  const std::size_t in = line.find(" in ");
  game.ending = line.substr(0, in == std::string::npos ? line.find(" before") : in);
  if (in == std::string::npos) return game;
  std::sscanf(line.c_str() + in, " in %f-%f: cash %f, bank %f, debt %f, net worth %f", &game.month,
              &game.year, &game.cash, &game.bank, &game.debt, &game.netWorth);
  return game;
}

}  // namespace

Report verifySubmission(std::string_view bytes, const Budget& budget) {
  Report report;
  report.version = headerVersion(bytes);
  if (bytes.size() > budget.maxBytes) {
    report.status = 4;
    report.line = "The replay is larger than " + std::to_string(budget.maxBytes) + " bytes.";
    return report;
  }
  const VerifyResult result = verifyReplay(bytes);
  report.status = result.status;
  report.line = result.line;
  if (result.status == 0 && report.version != gameVersion()) {
    report.status = 5;
    report.line = "The replay is of version " + report.version + " of the game, this is " +
                  std::string(gameVersion()) + ".";
  }
  if (report.status != 0) return report;
  for (const Retirement& retired : result.retirements) {
    Game game;
    game.name = retired.name;
    game.ending = "retired";
    game.month = retired.month;
    game.year = retired.year;
    game.netWorth = retired.netWorth;
    report.games.push_back(game);
  }
  if (!result.retirement) report.games.push_back(gameOfLine(result.line));
  return report;
}

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string unrankedReason(const Game& game,
                           const std::function<bool(const std::string&)>& saveIsProved) {
  if (!game.resumedFrom.empty() && !saveIsProved(game.resumedFrom))
    return std::string(kUnprovedSave);
  if (!game.clockAgrees) return std::string(kClockDisagrees);
  if (game.ending != "retired") return std::string(kNotRetired);
  return {};
}

}  // namespace kl::server
