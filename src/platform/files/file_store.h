#pragma once
// The save file on disk: found whatever the case of its name, read only when
// it is a regular file, replaced only once the new content is complete.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/platform.h"

namespace kl {

class FileStore {
 public:
  // toDisk: a replaced file is on the disk before replace returns; none is
  // for files that need not outlive the program, as a test's.
  enum class Sync { toDisk, none };
  explicit FileStore(std::string directory, Sync sync = Sync::toDisk);

  FileRead read(std::string_view name, std::size_t limit);
  // After a failure, with this store's folder and the reason.
  FileWrite replace(std::string_view name, std::string_view bytes);

  const std::string& directory() const { return directory_; }
  // The existing file whose name matches ignoring case, else the name as given.
  std::string resolve(std::string_view name) const;

  // Removes the temporary files that killed writes of ours left behind in
  // the folder; one that a running game still writes is locked, and stays.
  // The first replace does it too, if nothing did before.
  void removeStaleTemporaries();

 private:
  mode_t modeFor(const std::string& target) const;
  // These give the errno of a failure, 0 when the file is replaced.
  // Through a file without a name; nothing when the file system has none.
  std::optional<int> replaceUnnamed(const std::string& target, std::string_view bytes,
                                    mode_t mode) const;
  int replaceNamed(const std::string& target, std::string_view bytes, mode_t mode) const;
  // The folder as a full path, for a message.
  std::string fullFolder() const;

  std::string directory_;
  bool sync_;
  bool cleaned_ = false;  // stale temporaries removed
};

// The status a failed system call's errno stands for.
FileStatus fileStatusFromErrno(int error);
// Why a write in a folder failed, in a few lower-case words.
std::string writeFailureReason(int error);

// Makes the folder and any missing parents (new ones with `mode`, less the
// umask), and checks that files can be read in it and, if `written`, written.
// Empty when they can, else the system's reason ("Permission denied").
std::string prepareFolder(const std::string& path, mode_t mode, bool written = true);

// The program's folder in the user's data folder: $XDG_DATA_HOME/kestralombardine,
// or ~/.local/share/kestralombardine where that is unset or not absolute.
// Empty when neither is known.
std::string dataFolder(const char* xdgDataHome, const char* home);
// The same for this process: its environment, else the password entry's home.
std::string userDataFolder();
// Why userDataFolder gave none.
inline constexpr const char* kNoDataFolder = "neither XDG_DATA_HOME nor HOME names a data folder";
// New folders there are the user's alone.
inline constexpr mode_t kDataFolderMode = 0700;

}  // namespace kl
