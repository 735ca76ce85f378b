#pragma once
// The platform in a web browser. The page (page/*.js) draws
// the grid, turns keyboard events into the bytes a terminal would send,
// plays the tones through WebAudio and keeps the save file in IndexedDB.
// Every wait sleeps in the browser through Asyncify: the game's stack is put
// aside until a timer or a key event resolves the wait.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"
#include "platform/files/file_store.h"
#include "platform/keys/key_decoder.h"

namespace kl {

class WebPlatform final : public Platform {
 public:
  // The folder the page mounts its browser storage on.
  static constexpr const char* kSaveFolder = "/save";
  // Keys waiting beyond this are dropped: a pasted book or a key held down
  // for a minute is not a queue of answers.
  static constexpr std::size_t kMaxQueuedKeys = 256;

  WebPlatform();

  void show(const Grid& grid) override;
  std::optional<Key> pollKey() override;
  Key waitKey() override;
  void waitForKey() override;
  std::optional<Key> waitKeyFor(std::chrono::microseconds limit) override;
  std::int64_t wallClockMillis() override;
  void sleep(std::chrono::microseconds duration) override;
  void tone(float hertz, std::chrono::microseconds duration) override;
  FileRead readFile(std::string_view name, std::size_t limit) override;
  FileWrite replaceFile(std::string_view name, std::string_view bytes) override;

  // Tells the page that the program has ended with this status.
  static void ended(int status);

 private:
  // Milliseconds on the page's monotonic clock (performance.now()).
  using Millis = double;

  // Takes what the page has queued: each keyboard event or paste is decoded
  // on its own, so that a lone Escape never waits for a sequence; a pending
  // Ctrl+C throws BreakRequest when mayBreak.
  void takeInput(bool mayBreak);
  // Stores a save file the page has had uploaded, if any, and tells it how.
  void takeUpload();
  // Sleeps until a key is queued or the time (negative: for ever) has come.
  void awaitKey(Millis until);
  void sleepUntil(Millis end);
  std::optional<Key> takeKey();

  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::vector<Key> decoded_;
  std::vector<std::uint8_t> chunk_;
  std::array<std::uint8_t, kRows * kCols * 4> cells_{};
  bool breakPending_ = false;
  Millis toneEnd_ = 0;
  FileStore files_;
  FileWrite lastWrite_;
};

}  // namespace kl
