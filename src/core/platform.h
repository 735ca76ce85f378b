#pragma once
// The one seam between the game and the machine it runs on. The console is the
// only caller; game logic never sees which backend stands behind it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/grid.h"

namespace kl {

// A key as the PC keyboard reports it: a character code, or code 0 and the scan
// code for a key that has no character (arrows, function keys).
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Scan codes of the extended keys.
namespace scan {
inline constexpr std::uint8_t kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75,
                              kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81, kInsert = 82,
                              kDelete = 83, kCtrlEnd = 117;
}

// writeProtected: the folder or the file may not be written (permissions, a
// read-only file system).
enum class FileStatus { ok, notFound, tooLarge, diskFull, writeProtected, ioError };

struct FileRead {
  FileStatus status = FileStatus::ok;
  std::string bytes;
};

// A captain who retired: the name as typed (code page 437), the month and
// year of the retirement, and the net worth that allowed it.
struct Retirement {
  Retirement() = default;
  Retirement(std::string who, float inMonth, float inYear, float worth, std::string replayPath = {})
      : name(std::move(who)),
        month(inMonth),
        year(inYear),
        netWorth(worth),
        replay(std::move(replayPath)) {}

  std::string name;
  float month = 0;
  float year = 0;
  float netWorth = 0;
  // The replay of its game, as a full path, when one was recorded: the
  // backend's to fill in; the game leaves it empty.
  std::string replay;
  friend bool operator==(const Retirement&, const Retirement&) = default;
};

// How a write went. After a failure: the folder the file was to go in, as a
// full path, and the reason in the system's words ("permission denied").
struct FileWrite {
  FileStatus status = FileStatus::ok;
  std::string folder;
  std::string reason;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Makes the terminal show the grid and its cursor.
  virtual void show(const Grid& grid) = 0;
  // A key if one is waiting, without waiting.
  virtual std::optional<Key> pollKey() = 0;
  // Sleeps until a key is waiting and takes it.
  virtual Key waitKey() = 0;
  // Sleeps until a key is waiting, leaving it queued.
  virtual void waitForKey() = 0;
  // Sleeps until a key is waiting or the limit has passed; takes the key if
  // one came, ending the wait at once.
  virtual std::optional<Key> waitKeyFor(std::chrono::microseconds limit) = 0;
  // Local time of day in milliseconds since midnight.
  virtual std::int64_t wallClockMillis() = 0;
  // Sleeps; keys typed meanwhile stay queued.
  virtual void sleep(std::chrono::microseconds duration) = 0;
  // Starts a tone and returns; first waits for the one still sounding.
  virtual void tone(float hertz, std::chrono::microseconds duration) = 0;
  // The whole file, found whatever the case of its name; tooLarge (nothing read)
  // when it holds more than limit bytes.
  virtual FileRead readFile(std::string_view name, std::size_t limit) = 0;
  // Replaces the file's whole content; the old content stays until the new one
  // is complete on disk.
  virtual FileWrite replaceFile(std::string_view name, std::string_view bytes) = 0;
  // Enters a retirement in the backend's hall of fame; one that keeps none
  // ignores it. Never shows anything: the game's screens stay as they are.
  virtual void recordRetirement(const Retirement& /*retirement*/) {}
};

}  // namespace kl
