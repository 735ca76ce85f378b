/*
 * Plays the machine's part for a game under test. Typing fills a key queue that polls and waits
 * drain from the front, and an empty queue ends a blocking wait with an exception. The time of day
 * and the virtual time are kept apart, so sleeping does not move the wall clock. File calls and
 * retirements share one store, rooted in the save folder.
 */
#include "support/headless/headless_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "platform/files/hall_of_fame.h"

namespace kl {
namespace {

// Under TMPDIR when it is set; else in memory where the machine has a memory
// file system, since a folder made and removed on a disk for every game costs
// more than the game itself.
std::filesystem::path tempRoot() {
  std::error_code error;
  // Making entries in a folder takes both write and search permission, so both are checked.
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", error) &&
      ::access("/dev/shm", W_OK | X_OK) == 0) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

std::string makeTempFolder() {
  std::string pattern = (tempRoot() / "kl-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so the pattern then holds the folder's real name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

}  // namespace

// A test's saves need not reach the disk: they are gone with the folder.
HeadlessPlatform::HeadlessPlatform() : files_(makeTempFolder(), FileStore::Sync::none) {}

HeadlessPlatform::HeadlessPlatform(std::string folder)
    : files_(std::move(folder), FileStore::Sync::none), ownsFolder_(false) {}

HeadlessPlatform::~HeadlessPlatform() {
  if (!ownsFolder_) return;
  // With an error code, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(files_.directory(), ignored);
}

std::string HeadlessPlatform::filePath(std::string_view name) const {
  return files_.directory() + "/" + std::string(name);
}

void HeadlessPlatform::type(std::string_view keys) {
  for (char c : keys) keys_.push_back(Key{static_cast<std::uint8_t>(c), 0});
}

void HeadlessPlatform::setClock(int hour, int minute, int second, int millis) {
  clock_ = ((hour * 60LL + minute) * 60 + second) * 1000 + millis;
}

void HeadlessPlatform::queueClockSeconds(std::initializer_list<int> seconds) {
  // Readings stay within the clock's current minute: at 21:00:17 (75617000) the minute starts at
  // 75600000, so a queued 5 becomes 75605000.
  std::int64_t minuteStart = clock_ / 60000 * 60000;
  for (int s : seconds) clockQueue_.push_back(minuteStart + s * 1000);
}

void HeadlessPlatform::show(const Grid& grid) {
  ++shows_;
  if (onShow) onShow(grid);
}

std::optional<Key> HeadlessPlatform::pollKey() {
  if (keys_.empty()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

Key HeadlessPlatform::waitKey() {
  // Throws when no key is left, so the poll below has one to return. Both calls are virtual, and
  // KeysOneByOne relies on this order.
  waitForKey();
  return *pollKey();
}

void HeadlessPlatform::waitForKey() {
  if (keys_.empty()) throw ScriptExhausted{};
}

std::optional<Key> HeadlessPlatform::waitKeyFor(std::chrono::microseconds limit) {
  const bool gotKey = !keys_.empty();
  if (keepRecords_) keyWaits_.push_back(KeyWaitRecord{now_, limit, gotKey});
  if (gotKey) return pollKey();
  now_ += limit;
  return std::nullopt;
}

std::int64_t HeadlessPlatform::wallClockMillis() {
  ++clockReads_;
  clockReadFrames_.insert(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
  if (clockQueue_.empty()) return clock_;
  // The reading taken replaces the set time, so once the queue is empty the last one repeats.
  clock_ = clockQueue_.front();
  clockQueue_.pop_front();
  return clock_;
}

void HeadlessPlatform::sleep(std::chrono::microseconds duration) {
  if (keepRecords_) sleeps_.push_back(duration);
  now_ += duration;
}

void HeadlessPlatform::tone(float hertz, std::chrono::microseconds duration) {
  // A tone waits for the one still sounding, then starts and returns.
  if (toneEnd_ > now_) now_ = toneEnd_;
  // Recorded after the wait: a second tone asked for at 0 during a 100 ms one starts at 100.
  if (keepRecords_) tones_.push_back(ToneRecord{hertz, now_, duration});
  toneEnd_ = now_ + duration;
}

FileRead HeadlessPlatform::readFile(std::string_view name, std::size_t limit) {
  return files_.read(name, limit);
}

FileWrite HeadlessPlatform::replaceFile(std::string_view name, std::string_view bytes) {
  return files_.replace(name, bytes);
}

void HeadlessPlatform::recordRetirement(const Retirement& retirement) {
  const HallOfFameEntry entry = addToHallOfFame(files_, retirement);
  if (!entry.note.empty()) hallOfFameNotes_.push_back(entry.note);
}

}  // namespace kl
