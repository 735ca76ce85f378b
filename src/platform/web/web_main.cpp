// The program in a web browser: the same game on the web platform. The page
// starts it once its storage is mounted, and is told when it ends. Every game
// is recorded into the browser's storage beside the saved game; a replay the
// page was given ("Load replay") is played on the page's screen instead.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/console.h"
#include "flow/program.h"
#include "platform/replay/recording_platform.h"
#include "platform/replay/replay_format.h"
#include "platform/replay/replay_sink.h"
#include "platform/replay/replaying_platform.h"
#include "platform/replay/watching_platform.h"
#include "platform/web/uploaded_save.h"
#include "platform/web/web_platform.h"

// The page's replay side (page/replay.js): the replay to play, if any, at
// what speed, and what to say when it is over.
EM_JS(int, kl_js_replay_size, (), { return Module.klHost.replaySize(); });
EM_JS(void, kl_js_take_replay, (char* buffer),
      { Module.klHost.takeReplay(HEAPU8.subarray(buffer, buffer + Module.klHost.replaySize())); });
EM_JS(double, kl_js_replay_speed, (), { return Module.klHost.replaySpeed(); });
EM_JS(void, kl_js_replay_over, (const char* words),
      { Module.klHost.replayOver(UTF8ToString(words)); });
EM_JS(void, kl_js_replay_refused, (const char* words),
      { Module.klHost.replayRefused(UTF8ToString(words)); });
EM_ASYNC_JS(void, kl_js_keep_replay, (), { await Module.klSyncSaves(); });

namespace {

// The game being played, and the one played before it: kept so that a
// reload does not lose the game that just ended.
constexpr const char* kGameReplay = "/save/game.replay";
constexpr const char* kGameBeforeReplay = "/save/game-before.replay";

// The upload the page asked to play, or none.
std::optional<std::string> replayToWatch() {
  const int size = kl_js_replay_size();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  kl_js_take_replay(bytes.data());
  return bytes;
}

// Whether the file holds more than the header: a game was played into it.
bool holdsAGame(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 &&
         info.st_size > static_cast<off_t>(kl::replayHeader(kl::gameVersion()).size());
}

int play(kl::WebPlatform& platform) {
  if (holdsAGame(kGameReplay)) std::rename(kGameReplay, kGameBeforeReplay);
  int status = 1;
  {
    // A recording that cannot be kept never disturbs the game.
    kl::FileSink sink(kGameReplay);
    kl::RecordingPlatform recorder(platform, sink);
    kl::Console console(recorder);
    status = kl::runProgram(console);
    recorder.finish();
  }
  // The recording closed, it is written out to the browser's storage. With
  // nothing left to destroy, this wait is called directly, not through the
  // exceptions' wrapper (scripts/asyncify_only.py says why that matters).
  kl_js_keep_replay();
  return status;
}

int watch(kl::WebPlatform& platform, kl::Replay replay) {
  kl::WatchingPlatform watching(platform, kl_js_replay_speed());
  kl::ReplayingPlatform replaying(std::move(replay), &watching);
  kl::Console console(replaying);
  // The screen as the replay left it, which no wait follows, then the word.
  const auto over = [&](const char* words) {
    watching.showLast();
    kl_js_replay_over(words);
  };
  try {
    const int status = kl::runProgram(console);
    replaying.expectUsedUp();
    over("The replay has been played to its end.");
    return status;
  } catch (const kl::ReplayEnded&) {
    // Said beside the screen, which stays as the replay left it.
    over("The recording ends here.");
  } catch (const kl::WatchEnded&) {
    over("The replay was stopped.");
  } catch (const kl::ReplayDivergence& divergence) {
    const std::string words =
        "The replay and this version of the game part: " + replaying.told(divergence) + ".";
    over(words.c_str());
    return 3;
  }
  return 0;
}

}  // namespace

// The page's upload once the program has ended (while it runs, the platform
// takes uploads between its waits): the empty text, or why it was refused.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kl_web_store_save(const char* bytes, int length) {
  static std::string problem;
  problem = kl::storeUploadedSave(
      std::string_view(bytes, length > 0 ? static_cast<std::size_t>(length) : 0));
  return problem.c_str();
}

int main() {
  // Emscripten's file system starts with a umask of 0777, which would leave
  // every saved file unreadable; this is the usual one.
  ::umask(022);
  int status = 1;
  try {
    kl::WebPlatform platform;
    std::optional<kl::Replay> replay;
    if (const std::optional<std::string> bytes = replayToWatch()) {
      replay = kl::parseReplay(*bytes);
      // A file that is no replay is said so, and a game begins as usual.
      if (!replay->error.empty()) {
        kl_js_replay_refused(("Not a replay: " + replay->error + ".").c_str());
        replay.reset();
      }
    }
    status = replay ? watch(platform, std::move(*replay)) : play(platform);
  } catch (...) {
    // runProgram answers every transfer of the game; nothing else is expected.
  }
  kl::WebPlatform::ended(status);
  return status;
}
