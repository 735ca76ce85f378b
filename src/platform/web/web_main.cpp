// The program in a web browser: the same game on the web platform. The page
// starts it once its storage is mounted, and is told when it ends.
#include <emscripten.h>

#include <exception>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/control.h"
#include "flow/program.h"
#include "flow/save_resume.h"
#include "platform/file_store.h"
#include "platform/web/web_platform.h"

namespace {

// Holds one file and nothing else: an uploaded save is judged by the same
// check that resuming makes, before it may replace the stored one.
class UploadedFile final : public kl::Platform {
 public:
  explicit UploadedFile(std::string_view bytes) : bytes_(bytes) {}

  void show(const kl::Grid&) override {}
  std::optional<kl::Key> pollKey() override { return std::nullopt; }
  kl::Key waitKey() override { return {}; }
  void waitForKey() override {}
  std::optional<kl::Key> waitKeyFor(std::chrono::microseconds) override { return std::nullopt; }
  std::int64_t wallClockMillis() override { return 0; }
  void sleep(std::chrono::microseconds) override {}
  void tone(float, std::chrono::microseconds) override {}
  kl::FileRead readFile(std::string_view, std::size_t limit) override {
    if (bytes_.size() > limit) return {kl::FileStatus::tooLarge, {}};
    return {kl::FileStatus::ok, std::string(bytes_)};
  }
  kl::FileStatus replaceFile(std::string_view, std::string_view) override {
    return kl::FileStatus::writeProtected;
  }

 private:
  std::string_view bytes_;
};

std::string uploadProblem;

}  // namespace

// The page's upload: the file's bytes, kept byte for byte when they hold a
// saved game. Returns the empty text, or why the file was refused.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kl_web_store_save(const char* bytes, int length) {
  const std::string_view file(bytes, length > 0 ? static_cast<std::size_t>(length) : 0);
  try {
    UploadedFile uploaded(file);
    kl::Console check(uploaded);
    uploadProblem = kl::saveFileProblem(check);
    if (uploadProblem.empty()) {
      kl::FileStore store(kl::WebPlatform::kSaveFolder);
      if (store.replace(kl::kSaveFileName, file) != kl::FileStatus::ok) {
        uploadProblem = "The saved game could not be stored";
      }
    }
  } catch (const std::exception& e) {
    uploadProblem = e.what();
  } catch (...) {
    uploadProblem = "The file could not be read";
  }
  return uploadProblem.c_str();
}

int main() {
  int status = 1;
  try {
    kl::WebPlatform platform;
    kl::Console console(platform);
    status = kl::runProgram(console);
  } catch (...) {
    // runProgram answers every transfer of the game; nothing else is expected.
  }
  kl::WebPlatform::ended(status);
  return status;
}
