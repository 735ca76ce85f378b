#include "platform/files/hall_of_fame.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "core/cp437.h"
#include "core/number_text.h"

namespace kl {
namespace {

// The net worth that allows a retirement.
constexpr float kMillionaire = 1'000'000;

// Code 255 draws as a blank, as 32 does; it is written as the no-break space
// it stands for, so that the name reads back as typed.
constexpr char32_t kNoBreakSpace = 0xA0;

std::string floatText(float value) {
  std::array<char, 64> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

// The whole field as a float, nothing more and nothing less.
std::optional<float> parseFloat(std::string_view field) {
  float value = 0;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  if (result.ec != std::errc() || result.ptr != field.data() + field.size()) return std::nullopt;
  return value;
}

std::string nameToUtf8(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto code = static_cast<std::uint8_t>(c);
    out += utf8Encode(code == 255 ? kNoBreakSpace : cp437ToUnicode(code));
  }
  return out;
}

// The name back in code page 437; nothing for text that is not well-formed
// UTF-8 or holds a character the game cannot type.
std::optional<std::string> nameFromUtf8(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t point = lead;
    char32_t least = 0;
    if (lead >= 0x80) {
      if ((lead & 0xE0u) == 0xC0u) {
        length = 2, point = lead & 0x1Fu, least = 0x80;
      } else if ((lead & 0xF0u) == 0xE0u) {
        length = 3, point = lead & 0x0Fu, least = 0x800;
      } else if ((lead & 0xF8u) == 0xF0u) {
        length = 4, point = lead & 0x07u, least = 0x10000;
      } else {
        return std::nullopt;
      }
      if (i + length > text.size()) return std::nullopt;
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0u) != 0x80u) return std::nullopt;
        point = (point << 6) | (next & 0x3Fu);
      }
      // Overlong forms would let two spellings stand for one name.
      if (point < least) return std::nullopt;
    }
    std::optional<std::uint8_t> code;
    if (point == kNoBreakSpace) {
      code = 255;
    } else if (point >= 0x20) {
      code = unicodeToCp437(point);
    }
    if (!code) return std::nullopt;
    out += static_cast<char>(*code);
    i += length;
  }
  if (out.size() > kHallOfFameNameLimit) return std::nullopt;
  return out;
}

// A replay's path as a line holds it: a full path, with no control code, so
// no tab or line end.
bool replayFieldFits(std::string_view path) {
  return path.starts_with('/') && path.size() <= kHallOfFameReplayLimit &&
         std::none_of(path.begin(), path.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::optional<Retirement> parseLine(std::string_view line) {
  std::array<std::string_view, 3> numbers;
  for (std::string_view& field : numbers) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    field = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  const auto year = parseFloat(numbers[0]);
  const auto month = parseFloat(numbers[1]);
  const auto worth = parseFloat(numbers[2]);
  // A fifth field names the game's replay; lines without one stay good.
  std::string replay;
  if (const std::size_t tab = line.find('\t'); tab != std::string_view::npos) {
    replay = std::string(line.substr(tab + 1));
    line = line.substr(0, tab);
    if (!replayFieldFits(replay)) return std::nullopt;
  }
  auto name = nameFromUtf8(line);
  // Only what a retirement can leave: a date the game counts in, and a
  // fortune of at least the million (past single precision at the most).
  if (!year || !month || !worth || !name || !std::isfinite(*year) || !std::isfinite(*month) ||
      std::isnan(*worth) || !(*worth >= kMillionaire)) {
    return std::nullopt;
  }
  return Retirement{std::move(*name), *month, *year, *worth, std::move(replay)};
}

// The date as a reader says it: "March 1852"; a month the calendar lacks
// (from an edited save) as its number.
std::string dateText(const Retirement& r) {
  static constexpr std::array<const char*, 12> kMonths{
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  auto trimmed = [](float value) {
    std::string text = numberToText(value);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
  };
  const bool named = r.month >= 1 && r.month <= 12 && r.month == std::floor(r.month);
  const std::string month =
      named ? kMonths[static_cast<std::size_t>(r.month) - 1] : "month " + trimmed(r.month);
  return month + " " + trimmed(r.year);
}

// Whole dollars with thousands separated: "1,234,567".
std::string worthText(float worth) {
  if (!std::isfinite(worth)) return "more than " + worthText(std::numeric_limits<float>::max());
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.0f", std::floor(static_cast<double>(worth)));
  const std::string plain = digits;
  std::string out;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i > 0 && (plain.size() - i) % 3 == 0) out += ',';
    out += plain[i];
  }
  return out;
}

std::string shownName(std::string_view name, bool utf8) {
  if (utf8) return nameToUtf8(name);
  std::string out;
  for (const char c : name) out += asciiLookAlike(static_cast<std::uint8_t>(c));
  return out;
}

// Holds an exclusive lock on the folder, so that one game at a time reads
// and replaces the file. A game that holds it too long (stopped with Ctrl+Z
// in the middle) is waited for a few seconds, sleeping, then given up on.
class FolderLock {
 public:
  FolderLock(const std::string& folder, LockWait wait)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    using namespace std::chrono_literals;
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK ||
          (wait == LockWait::briefly && std::chrono::steady_clock::now() >= giveUp)) {
        error_ = errno;
        return;
      }
      std::this_thread::sleep_for(20ms);
    }
    locked_ = true;
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool locked() const { return locked_; }
  int error() const { return error_; }

 private:
  int fd_;
  bool locked_ = false;
  int error_ = 0;
};

const char* statusText(FileStatus status) {
  switch (status) {
    case FileStatus::ok:
      return "no error";
    case FileStatus::notFound:
      return "not found";
    case FileStatus::tooLarge:
      return "too large to be the game's";
    case FileStatus::diskFull:
      return "the disk is full";
    case FileStatus::writeProtected:
      return "the folder may not be written";
    case FileStatus::ioError:
      break;
  }
  return "an input or output error";
}

// Why the file could not be read: the system's reason where it has one
// ("Permission denied"), rather than a fault of the disk.
std::string readProblem(FileStore& store, FileStatus status) {
  if (status == FileStatus::ioError) {
    const std::string path = store.resolve(kHallOfFameName);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "it is not a file";
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  }
  return statusText(status);
}

// A name beside the hall of fame that nothing holds yet, so that a file kept
// aside earlier is never replaced; the folder's lock keeps other games from
// taking it meanwhile. Empty when every name is taken.
std::string freeAsideName(const std::string& directory) {
  for (int n = 1; n <= 99; ++n) {
    std::string name(kDamagedHallOfFameName);
    if (n > 1) name += "." + std::to_string(n);
    std::string path = directory;
    path += '/';
    path += name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return name;
  }
  return {};
}

// The hall of fame's order: the earliest retirement, then the largest fortune.
bool ranksBefore(const Retirement& a, const Retirement& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.netWorth > b.netWorth;
}

}  // namespace

std::string hallOfFameLine(const Retirement& r) {
  // A replay whose path a line cannot hold is left out; the retirement stands.
  return floatText(r.year) + '\t' + floatText(r.month) + '\t' + floatText(r.netWorth) + '\t' +
         nameToUtf8(std::string_view(r.name).substr(0, kHallOfFameNameLimit)) +
         (replayFieldFits(r.replay) ? '\t' + r.replay : std::string()) + '\n';
}

HallOfFame parseHallOfFame(std::string_view bytes) {
  HallOfFame hall;
  std::size_t number = 0;
  while (!bytes.empty()) {
    ++number;
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // Kind to an editor that ends lines with CR LF or leaves a blank line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    std::optional<Retirement> entry = parseLine(line);
    if (!entry) {
      hall.entries.clear();
      hall.problem = "line " + std::to_string(number) + " is not a retirement";
      return hall;
    }
    hall.entries.push_back(std::move(*entry));
  }
  return hall;
}

std::vector<Retirement> bestRetirements(std::vector<Retirement> entries, std::size_t count) {
  std::stable_sort(entries.begin(), entries.end(), ranksBefore);
  if (entries.size() > count) entries.resize(count);
  return entries;
}

std::string hallOfFameText(const std::vector<Retirement>& best, bool utf8,
                           const std::vector<bool>& verified) {
  if (best.empty()) {
    return "The hall of fame is empty: retire a millionaire in Hong Kong to enter it.\n";
  }
  std::size_t dateWidth = 0, worthWidth = 0;
  for (const Retirement& r : best) {
    dateWidth = std::max(dateWidth, dateText(r).size());
    worthWidth = std::max(worthWidth, worthText(r.netWorth).size());
  }
  std::string out = "Hall of fame: the earliest retirements, then the largest fortunes\n\n";
  for (std::size_t i = 0; i < best.size(); ++i) {
    const Retirement& r = best[i];
    const std::string rank = std::to_string(i + 1) + ".";
    const std::string date = dateText(r);
    const std::string worth = worthText(r.netWorth);
    std::string line(3 - std::min<std::size_t>(3, rank.size()), ' ');
    line += rank;
    line += ' ';
    line += date;
    line.append(dateWidth - date.size(), ' ');
    line += "  $";
    line.append(worthWidth - worth.size(), ' ');
    line += worth;
    line += "  ";
    line += shownName(r.name, utf8);
    while (line.ends_with(' ')) line.pop_back();
    if (i < verified.size() && verified[i]) line += "  (replay verified)";
    out += line + '\n';
  }
  return out;
}

std::string retirementDateText(const Retirement& retirement) {
  return dateText(retirement);
}

std::string fortuneText(float worth) {
  return worthText(worth);
}

std::string retirementNameText(std::string_view name, bool utf8) {
  return shownName(name, utf8);
}

std::optional<std::string> nameFromUtf8Text(std::string_view text) {
  return nameFromUtf8(text);
}

HallOfFame readHallOfFame(FileStore& store) {
  const FileRead read = store.read(kHallOfFameName, kHallOfFameLimit);
  if (read.status == FileStatus::notFound) return {};
  if (read.status != FileStatus::ok) {
    HallOfFame hall;
    hall.problem = readProblem(store, read.status);
    return hall;
  }
  return parseHallOfFame(read.bytes);
}

std::vector<Retirement> retirementsThatFit(std::vector<Retirement> entries) {
  std::vector<std::size_t> size(entries.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i)
    total += size[i] = hallOfFameLine(entries[i]).size();
  if (total <= kHallOfFameLimit) return entries;
  // The best first, as bestRetirements ranks them; each that still fits is kept.
  std::vector<std::size_t> rank(entries.size());
  for (std::size_t i = 0; i < rank.size(); ++i) rank[i] = i;
  std::stable_sort(rank.begin(), rank.end(), [&](std::size_t a, std::size_t b) {
    return ranksBefore(entries[a], entries[b]);
  });
  std::vector<bool> kept(entries.size(), false);
  std::size_t room = kHallOfFameLimit;
  for (std::size_t i : rank) {
    if (size[i] > room) continue;
    room -= size[i];
    kept[i] = true;
  }
  std::vector<Retirement> out;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (kept[i]) out.push_back(std::move(entries[i]));
  return out;
}

HallOfFameEntry addToHallOfFame(FileStore& store, const Retirement& retirement, LockWait wait) {
  HallOfFameEntry entry;
  const FolderLock lock(store.directory(), wait);
  if (!lock.locked()) {
    entry.lockBusy = lock.error() == EWOULDBLOCK;
    entry.note = std::string("its folder cannot be locked: ") + std::strerror(lock.error());
    return entry;
  }
  const FileRead read = store.read(kHallOfFameName, kHallOfFameLimit);
  std::string bytes;
  std::string problem = read.status == FileStatus::ok ? parseHallOfFame(read.bytes).problem
                                                      : readProblem(store, read.status);
  if (read.status == FileStatus::ok && problem.empty()) {
    bytes = read.bytes;
    if (!bytes.empty() && !bytes.ends_with('\n')) bytes += '\n';
  } else if (read.status != FileStatus::notFound) {
    // Never lose what is there: a file we cannot use moves aside, and only
    // then does a new one begin. A folder or a device in its place is not
    // ours to move.
    const std::string path = store.resolve(kHallOfFameName);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      entry.note = "it is unusable (" + problem + ") and is left as it is";
      return entry;
    }
    const std::string asideName = freeAsideName(store.directory());
    const std::string aside = store.directory() + "/" + asideName;
    if (asideName.empty() || ::rename(path.c_str(), aside.c_str()) != 0) {
      entry.note = "it is unusable (" + problem + ") and cannot be moved aside: " +
                   (asideName.empty() ? "every name for it is taken" : std::strerror(errno));
      return entry;
    }
    entry.note = "it was unusable (" + problem + "); it is kept as " + asideName +
                 " beside it, and a new one begun";
  }
  bytes += hallOfFameLine(retirement);
  if (bytes.size() > kHallOfFameLimit) {
    // Never a file the reader refuses: the best retirements that fit stay.
    std::vector<Retirement> entries = parseHallOfFame(bytes).entries;
    const std::size_t before = entries.size();
    bytes.clear();
    for (const Retirement& r : retirementsThatFit(std::move(entries))) bytes += hallOfFameLine(r);
    entry.note = "it is full: " + std::to_string(before - parseHallOfFame(bytes).entries.size()) +
                 " of its " + std::to_string(before) + " retirements, the least, are left out";
  }
  const FileWrite written = store.replace(kHallOfFameName, bytes);
  if (written.status != FileStatus::ok) {
    entry.note = statusText(written.status);
    return entry;
  }
  entry.added = true;
  return entry;
}

}  // namespace kl
