// Makes the golden games' recordings, result lines and final screens again
// from their scripts: kl_golden FOLDER [NAME ...] (all the scripts when no
// name is given). Run by scripts/golden, on purpose only: a change that
// alters a result commits the new files with it and says why.
// kl_golden --verify FILE verifies any replay on the headless backend and
// prints its result line and its final screen as NAME.screen holds one, for
// the browser tests to compare a replay recorded in the browser with.
// kl_golden --honest FOLDER [NAME ...] makes the honest games of
// tests/replays/honest/ (support/honest_games.h): NAME.replay and
// NAME.result from NAME.script. A script's line "#! move-clock N MS" moves
// the recording's Nth clock reading on by MS milliseconds afterwards: a
// recording whose clock was tampered with; "#! resumes OTHER" starts the
// game with the save OTHER's game wrote.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "programs/verify.h"
#include "support/golden_games.h"
#include "support/honest_games.h"

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (out) return true;
  std::cerr << "kl_golden: cannot write " << path << '\n';
  return false;
}

// Verifies a game's recording and writes it with its result line (and, for
// the golden games, its final screen): false where either fails.
bool keepGame(const std::filesystem::path& folder, const std::string& name,
              const std::string& replay, bool withScreen) {
  const kl::VerifyResult verified = kl::verifyReplay(replay);
  if (verified.status != 0) {
    std::cerr << "kl_golden: " << name << ": the recording does not verify: " << verified.line
              << '\n';
    return false;
  }
  if (!writeFile(folder / (name + ".replay"), replay) ||
      !writeFile(folder / (name + ".result"), verified.line + "\n") ||
      (withScreen &&
       !writeFile(folder / (name + ".screen"), kl::test::goldenScreenText(verified.screen)))) {
    return false;
  }
  std::cout << name << ": " << verified.line << " (" << replay.size() << " bytes)\n";
  return true;
}

int honest(const std::filesystem::path& folder, std::vector<std::string> names) {
  if (names.empty()) names = kl::test::goldenGameNames(folder);
  kl::test::HonestGames games(folder);
  int status = 0;
  for (const std::string& name : names) {
    try {
      if (!keepGame(folder, name, games.made(name).replay, false)) status = 1;
    } catch (const std::exception& e) {
      std::cerr << "kl_golden: " << name << ": " << e.what() << '\n';
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: kl_golden FOLDER [NAME ...]\n";
    return 2;
  }
  if (std::string_view(argv[1]) == "--verify") {
    if (argc != 3) {
      std::cerr << "usage: kl_golden --verify FILE\n";
      return 2;
    }
    const kl::VerifyResult verified = kl::verifyReplay(kl::test::readWholeFile(argv[2]));
    std::cout << verified.line << '\n' << kl::test::goldenScreenText(verified.screen);
    return verified.status;
  }
  if (std::string_view(argv[1]) == "--honest") {
    if (argc < 3) {
      std::cerr << "usage: kl_golden --honest FOLDER [NAME ...]\n";
      return 2;
    }
    return honest(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  }
  const std::filesystem::path folder = argv[1];
  std::vector<std::string> names(argv + 2, argv + argc);
  if (names.empty()) names = kl::test::goldenGameNames(folder);
  int status = 0;
  for (const std::string& name : names) {
    try {
      const kl::test::GameScript script =
          kl::test::parseGameScript(kl::test::readWholeFile(folder / (name + ".script")));
      if (!keepGame(folder, name, kl::test::recordGameScript(script), true)) status = 1;
    } catch (const std::exception& e) {
      std::cerr << "kl_golden: " << name << ": " << e.what() << '\n';
      status = 1;
    }
  }
  return status;
}
