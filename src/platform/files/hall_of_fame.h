#pragma once
// The hall of fame: a text file of one line per retirement, in the user's
// data folder, shared by every game of the user and read for --scores.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "platform/files/file_store.h"

namespace kl {

inline constexpr std::string_view kHallOfFameName = "hall-of-fame";
// Where a damaged hall of fame is kept when a retirement starts a new one;
// later ones are numbered from .2 on beside it.
inline constexpr std::string_view kDamagedHallOfFameName = "hall-of-fame.damaged";
// A file larger than this is not the game's: tens of thousands of retirements fit.
inline constexpr std::size_t kHallOfFameLimit = 1 << 20;
// The longest name a line holds; a longer one is cut when it is written, so
// that no retirement can make the file unreadable.
inline constexpr std::size_t kHallOfFameNameLimit = 255;
// The longest replay path a line holds; a longer one is left out.
inline constexpr std::size_t kHallOfFameReplayLimit = 4096;
// How many --scores shows.
inline constexpr std::size_t kHallOfFameShown = 10;

// One retirement's line: year, month and net worth as the shortest text that
// reads back the same float, then the name in UTF-8 (cut to
// kHallOfFameNameLimit) and, when there is one, the replay's path, separated
// by tabs.
std::string hallOfFameLine(const Retirement& retirement);

struct HallOfFame {
  std::vector<Retirement> entries;  // in the file's order
  // Why the file is not used, in a few words; empty when it is.
  std::string problem;
};

// The file's lines; any line the game would not write makes the whole file
// damaged, so nothing from a hostile file is ever shown.
HallOfFame parseHallOfFame(std::string_view bytes);

// The best first: the earliest retirement, then the largest fortune; equals
// in the order they retired. At most `count`.
std::vector<Retirement> bestRetirements(std::vector<Retirement> entries,
                                        std::size_t count = kHallOfFameShown);

// The listing --scores prints: names in UTF-8, or in ASCII look-alikes;
// verified[i] marks the i-th entry as one whose replay plays to its fortune.
std::string hallOfFameText(const std::vector<Retirement>& best, bool utf8,
                           const std::vector<bool>& verified = {});

// The pieces of the listing, for other listings of retirements: the date as
// a reader says it ("March 1852"), the fortune in whole dollars
// ("1,234,567"), the name (code page 437) in UTF-8 or in ASCII look-alikes,
// and a name written in UTF-8 back in code page 437 (nothing when it is not
// well-formed or holds a character the game cannot type).
std::string retirementDateText(const Retirement& retirement);
std::string fortuneText(float worth);
std::string retirementNameText(std::string_view name, bool utf8);
std::optional<std::string> nameFromUtf8Text(std::string_view text);

// The hall of fame in the store's folder; a missing file is an empty one.
HallOfFame readHallOfFame(FileStore& store);

// The retirements a file of at most kHallOfFameLimit bytes keeps, given as
// their lines: all of them when they fit, else the best (bestRetirements'
// order) that fit, in their own order.
std::vector<Retirement> retirementsThatFit(std::vector<Retirement> entries);

// Adds the retirement, under a lock on the folder so that games retiring at
// once each add theirs, by replacing the whole file. A damaged file is kept
// as hall-of-fame.damaged (or the first free .2, .3 ...) and a new one begun;
// anything but a file in its place is left as it is. A file that the new
// line would take past kHallOfFameLimit keeps the best retirements that fit.
struct HallOfFameEntry {
  bool added = false;
  // Another game held the lock all the while: try again later.
  bool lockBusy = false;
  // Why it was not added, or what was done to add it; empty when nothing
  // needs saying.
  std::string note;
};
// How long a retirement waits for another game's lock: a few seconds during
// play, or as long as it takes once the game is over.
enum class LockWait { briefly, untilFree };
HallOfFameEntry addToHallOfFame(FileStore& store, const Retirement& retirement,
                                LockWait wait = LockWait::briefly);

}  // namespace kl
