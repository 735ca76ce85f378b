// libFuzzer target: the whole program through the headless platform. The
// input sets the clock (a time of day, then the seconds of the next clock
// readings) and then types its keys: a zero byte and the byte after it make
// a key without a character. A bounded number of keys keeps each run short.
// Built with -DKL_FUZZ=ON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/console.h"
#include "core/control.h"
#include "flow/program.h"
#include "support/headless/headless_platform.h"
#include "support/screen_text.h"

namespace {

constexpr std::size_t kClockBytes = 3 + 8;
constexpr std::size_t kMaxKeys = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kClockBytes) return 0;
  kl::HeadlessPlatform platform;
  platform.keepRecords(false);
  platform.setClock(data[0] % 24, data[1] % 60, data[2] % 60, 0);
  platform.queueClockSeconds({data[3] % 60, data[4] % 60, data[5] % 60, data[6] % 60, data[7] % 60,
                              data[8] % 60, data[9] % 60, data[10] % 60});
  std::size_t keys = 0;
  for (std::size_t i = kClockBytes; i < size && keys < kMaxKeys; ++i, ++keys) {
    if (data[i] == 0 && i + 1 < size) {
      platform.pushExtended(data[++i]);
    } else {
      platform.pushKey(kl::Key{data[i], 0});
    }
  }
  kl::Console con(platform);
  int status = 0;
  try {
    status = kl::runProgram(con);
  } catch (const kl::ScriptExhausted&) {
    return 0;  // the keys ran out in the middle of play
  }
  if (status != 0) {
    std::fprintf(stderr, "the program ended with status %d:\n", status);
    for (int row = 1; row <= kl::kRows; ++row) {
      std::fprintf(stderr, "%s\n", kl::test::rowText(con.grid(), row).c_str());
    }
    std::abort();
  }
  return 0;
}
