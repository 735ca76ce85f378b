#pragma once
// A platform for tests: scripted keys, a settable wall clock, virtual time, and
// a save folder of its own. Pauses, tones and timed key waits advance virtual
// time at once and are recorded.
#include <chrono>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/platform.h"
#include "platform/files/file_store.h"

namespace kl {

// The game asked for a key when the script had none left.
struct ScriptExhausted {};

class HeadlessPlatform : public Platform {
 public:
  struct ToneRecord {
    float hertz;
    std::chrono::microseconds start;
    std::chrono::microseconds duration;
  };
  // A timed key wait: scripted keys are always already waiting, so a wait
  // either takes one at once or runs its whole limit.
  struct KeyWaitRecord {
    std::chrono::microseconds start;
    std::chrono::microseconds limit;
    bool gotKey;
  };

  // Saves go to a new temporary folder, removed again with the platform.
  // It is in memory (/dev/shm) unless TMPDIR names another place.
  HeadlessPlatform();
  // Saves go to the given folder, which must exist, and stay there.
  explicit HeadlessPlatform(std::string folder);
  ~HeadlessPlatform() override;
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  // Queues keys: each byte is a key; "\x00H" style pairs are not needed,
  // use pushExtended for keys without a character.
  void type(std::string_view keys);
  void pushKey(Key key) { keys_.push_back(key); }
  void pushExtended(std::uint8_t scanCode) { keys_.push_back(Key{0, scanCode}); }
  std::size_t keysLeft() const { return keys_.size(); }

  // The wall clock: a fixed time of day; queued times are taken one per read
  // before falling back to the fixed one.
  void setClock(int hour, int minute, int second, int millis = 0);
  void queueClockSeconds(std::initializer_list<int> seconds);

  // Whether tones, sleeps and timed key waits are recorded (they are unless
  // turned off): long runs of play that look at none of them save the time
  // and the memory.
  void keepRecords(bool keep) { keepRecords_ = keep; }

  std::chrono::microseconds now() const { return now_; }
  // Time passes for something outside the game: a player thinking.
  void passTime(std::chrono::microseconds duration) { now_ += duration; }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  const std::vector<std::chrono::microseconds>& sleeps() const { return sleeps_; }
  const std::vector<KeyWaitRecord>& keyWaits() const { return keyWaits_; }
  int shows() const { return shows_; }
  // The stack frames the wall clock was read from: the game reads it at the
  // same depth every month, so a stack that grew with play shows up here.
  const std::set<std::uintptr_t>& clockReadFrames() const { return clockReadFrames_; }
  int clockReads() const { return clockReads_; }
  // Called at every show with the grid; a test may watch the screen change.
  std::function<void(const Grid&)> onShow;

  const std::string& folder() const { return files_.directory(); }
  std::string filePath(std::string_view name) const;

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
  // Keeps the hall of fame in the save folder, as the terminal does in the
  // user's data folder.
  void recordRetirement(const Retirement& retirement) override;
  // Why each retirement that was not entered plainly was not.
  const std::vector<std::string>& hallOfFameNotes() const { return hallOfFameNotes_; }

 private:
  std::deque<Key> keys_;
  std::deque<std::int64_t> clockQueue_;
  std::int64_t clock_ = 12 * 3600 * 1000;
  std::chrono::microseconds now_{0};
  std::chrono::microseconds toneEnd_{0};
  std::vector<ToneRecord> tones_;
  std::vector<std::chrono::microseconds> sleeps_;
  std::vector<KeyWaitRecord> keyWaits_;
  bool keepRecords_ = true;
  int shows_ = 0;
  std::set<std::uintptr_t> clockReadFrames_;
  int clockReads_ = 0;
  FileStore files_;
  bool ownsFolder_ = true;
  std::vector<std::string> hallOfFameNotes_;
};

}  // namespace kl
