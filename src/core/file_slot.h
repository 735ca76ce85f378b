#pragma once
// The console's one file: opened, used and closed within one save or resume.
// An output or append file is kept in memory and written whole at the close,
// so a failure never leaves half a file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace kl {

enum class FileMode { output, append, input };

// A file's first numbers, read without changing it or opening the slot;
// `problem` says what makes an existing file unreadable.
struct FileCheck {
  bool exists = false;
  std::vector<float> numbers;
  std::string problem;
};

// The game's message for a failed file operation: "Disk full" and the like.
std::string fileStatusMessage(FileStatus status);

class FileSlot {
 public:
  explicit FileSlot(Platform& platform) : platform_(platform) {}

  // Largest file read; anything bigger is not a saved game.
  static constexpr std::size_t kLimit = 1 << 20;

  // Failures end the program with the game's messages ("File not found",
  // "Disk full", ...), as Failure.
  void open(std::string_view name, std::string_view mode);
  float readNumber();
  void writeLine(std::string_view text);
  // Writes an output or append file, with its end-of-file character.
  void close();
  // The same, with a failed write given back rather than raised. The file is
  // closed either way; the old one on disk is as it was.
  FileWrite tryClose();
  bool isOpen() const { return file_.has_value(); }
  // Forgets the open file without writing it.
  void drop() { file_.reset(); }

  FileCheck check(std::string_view name, int count);

 private:
  struct OpenFile {
    std::string name;
    FileMode mode = FileMode::input;
    std::string bytes;     // output: what will be written; input: what was read
    std::size_t read = 0;  // input position
  };

  Platform& platform_;
  std::optional<OpenFile> file_;
};

}  // namespace kl
