#pragma once
// Where a recording goes as the game is played: a file, or memory.
#include <string>
#include <string_view>

namespace kl {

class ReplaySink {
 public:
  virtual ~ReplaySink() = default;
  // Adds the bytes at the end. False when they could not all be kept; what
  // earlier appends kept stays whole.
  virtual bool append(std::string_view bytes) = 0;
  // Why the last append failed, in the system's words.
  virtual std::string problem() const { return {}; }
};

class MemorySink final : public ReplaySink {
 public:
  bool append(std::string_view bytes) override {
    bytes_ += bytes;
    return true;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A file, made new (or emptied) when the sink is made. A write that fails
// part-way is taken back, so that the file ends where the last whole append
// ended; every later append fails too.
class FileSink final : public ReplaySink {
 public:
  explicit FileSink(std::string path);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  bool append(std::string_view bytes) override;
  std::string problem() const override { return problem_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  long long kept_ = 0;  // bytes of whole appends
  std::string problem_;
};

}  // namespace kl
