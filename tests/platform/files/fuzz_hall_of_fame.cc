// libFuzzer target: the hall of fame under arbitrary file contents. What the
// parser accepts writes back to the same entries; the listing holds no control
// character but its line ends; and a retirement added to the file leaves a
// file that reads, with the old entries (when they were usable) and the new
// one last. Built with -DKL_FUZZ=ON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/files/hall_of_fame.h"
#include "support/headless/headless_platform.h"

namespace {

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "hall of fame invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const kl::HallOfFame hall = kl::parseHallOfFame(bytes);
  if (!hall.problem.empty() && !hall.entries.empty()) broken("a damaged file gave entries");

  std::string again;
  for (const kl::Retirement& r : hall.entries) again += kl::hallOfFameLine(r);
  const kl::HallOfFame reread = kl::parseHallOfFame(again);
  if (!reread.problem.empty() || reread.entries != hall.entries) broken("entries do not read back");

  const std::vector<kl::Retirement> best = kl::bestRetirements(hall.entries);
  if (best.size() > kl::kHallOfFameShown) broken("more than ten shown");
  for (const bool utf8 : {true, false}) {
    for (const char c : kl::hallOfFameText(best, utf8)) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\n') || byte == 0x7f) broken("a control character in the listing");
      if (!utf8 && byte >= 0x80) broken("a byte beyond ASCII in the ASCII listing");
    }
  }

  kl::HeadlessPlatform platform;
  std::ofstream(platform.filePath(kl::kHallOfFameName), std::ios::binary) << bytes;
  const kl::Retirement tai{"TAI", 3, 1852, 1234567};
  platform.recordRetirement(tai);
  kl::FileStore store(platform.folder());
  const kl::HallOfFame after = kl::readHallOfFame(store);
  if (!after.problem.empty() || after.entries.empty() || after.entries.back() != tai) {
    broken("the retirement was not added");
  }
  const std::size_t kept = hall.problem.empty() ? hall.entries.size() : 0;
  if (after.entries.size() != kept + 1) broken("old entries lost or gained");
  return 0;
}
