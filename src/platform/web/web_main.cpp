// The program in a web browser: the same game on the web platform. The page
// starts it once its storage is mounted, and is told when it ends.
#include <emscripten.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "core/console.h"
#include "flow/program.h"
#include "platform/web/uploaded_save.h"
#include "platform/web/web_platform.h"

// The page's upload once the program has ended (while it runs, the platform
// takes uploads between its waits): the empty text, or why it was refused.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kl_web_store_save(const char* bytes, int length) {
  static std::string problem;
  problem = kl::storeUploadedSave(
      std::string_view(bytes, length > 0 ? static_cast<std::size_t>(length) : 0));
  return problem.c_str();
}

int main() {
  // Emscripten's file system starts with a umask of 0777, which would leave
  // every saved file unreadable; this is the usual one.
  ::umask(022);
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
