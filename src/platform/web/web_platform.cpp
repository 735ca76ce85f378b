#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "core/control.h"
#include "platform/web/uploaded_save.h"

// The page's side of the seam: `Module.klHost` is set by the page before the
// program starts (page/host.js says what each one does).
// clang-format off
EM_JS(void, kl_js_show, (const std::uint8_t* cells, int row, int col, int visible), {
  Module.klHost.show(HEAPU8.subarray(cells, cells + 8000), row, col, visible !== 0);
});
EM_JS(int, kl_js_take_chunk, (std::uint8_t* buffer, int capacity), {
  return Module.klHost.takeChunk(HEAPU8.subarray(buffer, buffer + capacity));
});
EM_JS(int, kl_js_take_break, (), { return Module.klHost.takeBreak() ? 1 : 0; });
EM_JS(double, kl_js_now, (), { return performance.now(); });
EM_JS(double, kl_js_local_millis, (), {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 +
         now.getMilliseconds();
});
EM_ASYNC_JS(void, kl_js_wait, (double millis, int forKeys), {
  await Module.klHost.wait(millis, forKeys !== 0);
});
EM_JS(void, kl_js_tone, (double hertz, double startMillis, double durationMillis), {
  Module.klHost.tone(hertz, startMillis, durationMillis);
});
EM_ASYNC_JS(int, kl_js_sync_saves, (), { return (await Module.klHost.syncSaves()) ? 1 : 0; });
EM_JS(void, kl_js_ended, (int status), { Module.klHost.ended(status); });
EM_JS(void, kl_js_save_used, (), { Module.klHost.saveUsed(); });
EM_JS(int, kl_js_upload_size, (), { return Module.klHost.uploadSize(); });
EM_JS(void, kl_js_take_upload, (std::uint8_t* buffer), {
  Module.klHost.takeUpload(HEAPU8.subarray(buffer, buffer + Module.klHost.uploadSize()));
});
EM_JS(void, kl_js_upload_done, (const char* problem), {
  Module.klHost.uploadDone(UTF8ToString(problem));
});
// clang-format on

namespace kl {
namespace {

// The largest chunk the page hands over at once; longer pastes come in pieces.
constexpr int kChunkBytes = 4096;
// A day: longer limits wait a day, as on the terminal.
constexpr double kDayMillis = 24.0 * 3600 * 1000;
// How long before its start a tone is handed to the page. A browser's timer
// may fire late by more than a tone of the siren lasts; handed over this far
// ahead, the next tone still finds the last one sounding and joins it.
constexpr double kToneAheadMillis = 40;

double toMillis(std::chrono::microseconds duration) {
  return std::min(static_cast<double>(duration.count()) / 1000.0, kDayMillis);
}

}  // namespace

WebPlatform::WebPlatform() : chunk_(kChunkBytes), files_(kSaveFolder) {}

void WebPlatform::ended(int status) {
  kl_js_ended(status);
}

void WebPlatform::show(const Grid& grid) {
  for (std::size_t i = 0; i < grid.cells.size(); ++i) {
    const Cell& cell = grid.cells[i];
    cells_[i * 4] = cell.code;
    cells_[i * 4 + 1] = cell.fg;
    cells_[i * 4 + 2] = cell.bg;
    cells_[i * 4 + 3] = cell.blink ? 1 : 0;
  }
  kl_js_show(cells_.data(), grid.cursorRow, grid.cursorCol, grid.cursorVisible ? 1 : 0);
}

void WebPlatform::takeUpload() {
  // Taken here, between waits, since the program may not be entered while
  // its stack is put aside.
  const int size = kl_js_upload_size();
  if (size < 0) return;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  kl_js_take_upload(reinterpret_cast<std::uint8_t*>(bytes.data()));
  kl_js_upload_done(storeUploadedSave(bytes).c_str());
}

void WebPlatform::takeInput(bool mayBreak) {
  takeUpload();
  if (kl_js_take_break() != 0) breakPending_ = true;
  for (;;) {
    const int n = kl_js_take_chunk(chunk_.data(), kChunkBytes);
    if (n < 0) break;
    decoded_.clear();
    const KeyDecoder::Clock::time_point now = KeyDecoder::Clock::now();
    decoder_.feed(
        std::string_view(reinterpret_cast<const char*>(chunk_.data()), static_cast<std::size_t>(n)),
        now, decoded_);
    // A browser event is a whole key: what the decoder still holds (a lone
    // Escape) is complete now.
    decoder_.tick(now + 2 * KeyDecoder::kEscapeTimeout, decoded_);
    for (const Key& key : decoded_) {
      if (keys_.size() < kMaxQueuedKeys) keys_.push_back(key);
    }
  }
  if (mayBreak && breakPending_) {
    breakPending_ = false;
    keys_.clear();
    throw BreakRequest{};
  }
}

std::optional<Key> WebPlatform::takeKey() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Key> WebPlatform::pollKey() {
  takeInput(true);
  return takeKey();
}

void WebPlatform::awaitKey(Millis until) {
  takeInput(true);
  while (keys_.empty()) {
    double left = -1;
    if (until >= 0) {
      left = until - kl_js_now();
      if (left <= 0) break;
    }
    kl_js_wait(left, 1);
    takeInput(true);
  }
}

void WebPlatform::waitForKey() {
  awaitKey(-1);
}

Key WebPlatform::waitKey() {
  awaitKey(-1);
  return *takeKey();
}

std::optional<Key> WebPlatform::waitKeyFor(std::chrono::microseconds limit) {
  awaitKey(kl_js_now() + toMillis(limit));
  return takeKey();
}

std::int64_t WebPlatform::wallClockMillis() {
  return static_cast<std::int64_t>(std::floor(kl_js_local_millis()));
}

void WebPlatform::sleepUntil(Millis end) {
  takeInput(true);
  for (double left = end - kl_js_now(); left > 0; left = end - kl_js_now()) {
    kl_js_wait(left, 0);
    takeInput(true);
  }
}

void WebPlatform::sleep(std::chrono::microseconds duration) {
  sleepUntil(kl_js_now() + toMillis(duration));
}

void WebPlatform::tone(float hertz, std::chrono::microseconds duration) {
  // The same deadline chain as the terminal's speaker: a tone waits for the
  // one still sounding and starts where it ends, so that a siren is one
  // unbroken sound and oversleeping never adds up. The page schedules each
  // tone at its start on the audio clock; muted, only the pace remains.
  const double length = toMillis(duration);
  if (toneEnd_ - kToneAheadMillis > kl_js_now()) {
    sleepUntil(toneEnd_ - kToneAheadMillis);
  } else {
    takeInput(true);
  }
  const double now = kl_js_now();
  const double start = toneEnd_ > now ? toneEnd_ : now;
  toneEnd_ = start + length;
  kl_js_tone(static_cast<double>(hertz), start, length);
}

FileRead WebPlatform::readFile(std::string_view name, std::size_t limit) {
  // What the page said of a loaded file is old news once the game reads it.
  kl_js_save_used();
  return files_.read(name, limit);
}

FileWrite WebPlatform::replaceFile(std::string_view name, std::string_view bytes) {
  kl_js_save_used();
  // Kept in a member, not a local: with nothing to destroy should the wait
  // throw, the wait is called directly, not through the exceptions' wrapper
  // (scripts/asyncify_only.py says why that matters).
  lastWrite_ = files_.replace(name, bytes);
  // The file is complete in memory; the browser's storage may still refuse
  // it (denied, full). The game goes on and the page says so, offering the
  // file for download.
  if (lastWrite_.status == FileStatus::ok) kl_js_sync_saves();
  return lastWrite_;
}

}  // namespace kl
