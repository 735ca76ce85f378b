// libFuzzer target: the replay reader under arbitrary bytes. It never
// crashes; a message is one line; what it reads writes back to a file that
// reads the same; and a replay it accepts of this version plays through the
// program to an end, a divergence or its last event, never a crash or a hang
// (another version's is refused as such). Built with
// -DKL_FUZZ=ON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/replay/replay_format.h"
#include "programs/verify.h"

namespace {

bool hasText(const kl::ReplayEvent& event) {
  return event.kind == kl::ReplayEvent::Kind::fileRead ||
         event.kind == kl::ReplayEvent::Kind::fileWrite;
}

const kl::ReplayText& textOf(const kl::Replay& replay, const kl::ReplayEvent& event) {
  static const kl::ReplayText kNone;
  return hasText(event) ? replay.texts.at(event.text) : kNone;
}

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "replay invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kl::Replay replay = kl::parseReplay(bytes);
  if (!replay.error.empty()) {
    if (replay.error.find('\n') != std::string::npos) broken("a message of more than one line");
    return 0;
  }
  // Written out again, the events read back the same.
  std::string again = kl::replayHeader(replay.gameVersion);
  for (const kl::ReplayEvent& event : replay.events) {
    kl::appendReplayEvent(again, event, textOf(replay, event));
    again += '\n';
  }
  const kl::Replay reread = kl::parseReplay(again);
  if (!reread.error.empty() || reread.events.size() != replay.events.size())
    broken("a replay written out again does not read back");
  for (std::size_t i = 0; i < replay.events.size(); ++i) {
    const kl::ReplayEvent &a = replay.events[i], &b = reread.events[i];
    if (a.kind != b.kind || !(a.key == b.key) || a.count != b.count ||
        a.delayMillis != b.delayMillis || a.status != b.status ||
        textOf(replay, a).bytes != textOf(reread, b).bytes ||
        textOf(replay, a).reason != textOf(reread, b).reason)
      broken("an event reads back otherwise");
  }
  const kl::VerifyResult result = kl::verifyReplay(bytes);
  // Another version's replay is refused as such; one of this version plays.
  if (replay.gameVersion != kl::gameVersion()) {
    if (result.status != 5) broken("another version's replay is not told as such");
  } else if (result.status != 0 && result.status != 3) {
    broken("a replay read is then refused");
  }
  if (result.line.empty() || result.line.find('\n') != std::string::npos)
    broken("the result is not one line");
  return 0;
}
