/*
 * Checks an uploaded save and stores it only if no problem is found. The bytes go behind a
 * platform that answers reads from memory, and the save check runs on a console over it. The same
 * bytes then replace the stored save; the result is empty on success, else a message.
 */
#include "platform/web/uploaded_save.h"

#include <exception>

#include "core/console.h"
#include "core/game_state.h"
#include "platform/files/file_store.h"
#include "platform/web/web_platform.h"

namespace kl {
namespace {

// Holds one file and nothing else: the upload is judged by the same check
// that resuming makes.
class UploadedFile final : public Platform {
 public:
  explicit UploadedFile(std::string_view bytes) : bytes_(bytes) {}

  void show(const Grid&) override {}
  std::optional<Key> pollKey() override { return std::nullopt; }
  Key waitKey() override { return {}; }
  void waitForKey() override {}
  std::optional<Key> waitKeyFor(std::chrono::microseconds) override { return std::nullopt; }
  std::int64_t wallClockMillis() override { return 0; }
  void sleep(std::chrono::microseconds) override {}
  void tone(float, std::chrono::microseconds) override {}
  FileRead readFile(std::string_view, std::size_t limit) override {
    // Exactly `limit` bytes still pass; one more is refused before any copy is made.
    if (bytes_.size() > limit) return {FileStatus::tooLarge, {}};
    return {FileStatus::ok, std::string(bytes_)};
  }
  FileWrite replaceFile(std::string_view, std::string_view) override {
    return {FileStatus::writeProtected, {}, {}};
  }

 private:
  // Not a copy: the caller's bytes must outlive this object.
  std::string_view bytes_;
};

}  // namespace

std::string storeUploadedSave(std::string_view bytes) {
  try {
    UploadedFile uploaded(bytes);
    Console check(uploaded);
    std::string problem = saveFileProblem(check);
    if (!problem.empty()) return problem;
    // Reached only after the check passes, so a rejected upload leaves the stored save untouched.
    FileStore store(WebPlatform::kSaveFolder);
    if (store.replace(kSaveFileName, bytes).status != FileStatus::ok) {
      return "The saved game could not be stored";
    }
    return {};
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "The file could not be read";
  }
}

}  // namespace kl
