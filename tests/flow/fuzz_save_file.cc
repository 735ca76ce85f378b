// libFuzzer target: the save file reader under arbitrary file contents. What
// the file check accepts, reading reads alike; appending keeps what was
// before the end-of-file byte and starts on a line of its own; and resuming
// from the file either plays without a failure or is refused with a message.
// Built with -DKL_FUZZ=ON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/control.h"
#include "core/game_state.h"
#include "flow/program.h"
#include "flow/save_resume.h"
#include "support/headless/headless_platform.h"

namespace {

constexpr int kRecord = 20;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "save file invariant broken: %s\n", what);
  std::abort();
}

std::string fileBytes(const kl::HeadlessPlatform& platform) {
  std::ifstream in(platform.filePath(kl::kSaveFileName), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kl::HeadlessPlatform platform;
  platform.keepRecords(false);
  std::ofstream(platform.filePath(kl::kSaveFileName), std::ios::binary) << bytes;
  kl::Console con(platform);

  const kl::Console::FileCheck check = con.checkFileNumbers(kl::kSaveFileName, kRecord);
  if (!check.exists) broken("an existing file is not found");
  try {
    con.openFile(kl::kSaveFileName, "I");
    for (int i = 0; i < kRecord; ++i) {
      const float number = con.readFileNumber();
      if (check.problem.empty() && !(number == check.numbers[static_cast<std::size_t>(i)])) {
        broken("reading differs from the check");
      }
    }
    con.closeFile();
  } catch (const kl::Failure&) {
    if (check.problem.empty()) broken("a file the check accepts cannot be read");
    con.closeFile();
  }

  try {
    con.openFile(kl::kSaveFileName, "A");
    con.writeFileLine("1,2");
    con.closeFile();
    std::string kept = bytes.substr(0, bytes.find('\x1a'));
    if (!kept.empty() && kept.back() != '\n') kept += "\r\n";
    if (fileBytes(platform) != kept + "1,2\r\n\x1a") broken("appending lost what was there");
  } catch (const kl::Failure&) {
    broken("appending failed");
  }

  // Resume from the original file and play a little: a save that resumes
  // never ends its first months in a failure.
  std::ofstream(platform.filePath(kl::kSaveFileName), std::ios::binary) << bytes;
  const bool resumes = kl::saveFileProblem(con).empty();
  platform.type("\rTAI\rN\rY\rLN2BG1\rSGA\rL1");
  // The clock's seconds from the file's length: the month keeps the saved
  // prices (8, 9), takes a row, brings news (0 to 5) or pirates (30).
  platform.setClock(12, 0, static_cast<int>(size % 60));
  kl::Console game(platform);
  try {
    const kl::ProgramEnding ending = kl::playProgram(game);
    if (resumes && ending.status == 1) {
      std::fprintf(stderr, "%s\n", ending.lastWords.c_str());
      broken("a save that resumes ends in a failure");
    }
  } catch (const kl::ScriptExhausted&) {
  }
  return 0;
}
