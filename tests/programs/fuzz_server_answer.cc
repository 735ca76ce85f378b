// libFuzzer target: the terminal client under arbitrary answers of a hall
// of fame server. The first byte picks the status, the rest is the body.
// Whatever comes, the client says it in at most two lines, of bounded length,
// with no control byte (and no byte past ASCII where the terminal has no
// UTF-8). Built with -DKL_FUZZ=ON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "programs/hall_of_fame_client.h"

namespace {

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "client invariant broken: %s\n", what);
  std::abort();
}

void check(const kl::ClientOutcome& outcome, bool utf8, std::size_t most) {
  if (outcome.out.size() + outcome.err.size() > most) broken("too many lines");
  for (const auto* lines : {&outcome.out, &outcome.err}) {
    for (const std::string& line : *lines) {
      if (line.size() > 4000) broken("a line too long");
      for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) broken("a control byte");
        if (!utf8 && byte >= 0x80) broken("a byte past ASCII without UTF-8");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr long kStatuses[] = {0, 200, 201, 301, 400, 404, 413, 422, 429, 500, 503};
  kl::HttpAnswer answer;
  answer.status = kStatuses[data[0] % (sizeof kStatuses / sizeof kStatuses[0])];
  answer.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  answer.failure = answer.body.substr(0, 200);
  answer.location = answer.body.substr(0, 200);
  for (const bool utf8 : {true, false}) {
    check(kl::submissionOutcome(answer, "http://h/", "a.replay", utf8), utf8, 2);
    kl::HttpAnswer fastest = answer;
    fastest.status = 200;
    // Two boards of ten, each with its title and blank lines.
    check(kl::boardsOutcome(answer, fastest, "http://h/", utf8), utf8, 2 * (kl::kBoardShown + 3));
  }
  return 0;
}
