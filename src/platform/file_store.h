#pragma once
// The save file on disk: found whatever the case of its name, replaced only
// once the new content is complete.
#include <string>
#include <string_view>

#include "core/platform.h"

namespace kl {

class FileStore {
 public:
  explicit FileStore(std::string directory);

  FileRead read(std::string_view name, std::size_t limit);
  FileStatus replace(std::string_view name, std::string_view bytes);

  const std::string& directory() const { return directory_; }

 private:
  // The existing file whose name matches ignoring case, else the name as given.
  std::string resolve(std::string_view name) const;

  std::string directory_;
};

// The status a failed system call's errno stands for.
FileStatus fileStatusFromErrno(int error);

}  // namespace kl
