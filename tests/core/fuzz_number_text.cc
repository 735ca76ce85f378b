// libFuzzer target: the number grammar, plain number text and pictures, and
// the typed-line parser, under arbitrary bytes. Built with -DKL_FUZZ=ON.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/control.h"
#include "number_text_invariants.h"
#include "support/headless/headless_platform.h"

namespace {

void require(const std::string& failure, std::string_view what) {
  if (failure.empty()) return;
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(what.size()), what.data(), failure.c_str());
  std::abort();
}

// The bytes typed as keys, line after line, as numbers and as texts alike.
void typeLines(std::string_view keys) {
  kl::HeadlessPlatform platform;
  platform.keepRecords(false);
  kl::Console con(platform);
  platform.type(keys);
  platform.type("\r");
  con.setCursor(12, 20);
  try {
    for (;;) {
      const float number = con.readNumberLine();
      if (!std::isfinite(number)) require("a typed number is not finite", "readLine");
      con.readTextLine();
      if (con.cursorRow() < 1 || con.cursorRow() > kl::kRows) require("cursor", "readLine");
    }
  } catch (const kl::ScriptExhausted&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  require(kl::number_text_invariants::checkText(text), "scanNumber");
  if (size >= sizeof(float)) {
    float value = 0;
    std::memcpy(&value, data, sizeof value);
    require(kl::number_text_invariants::checkValue(value), "numberToText");
    // The rest as a picture of either kind of field.
    const std::string_view picture = text.substr(sizeof value);
    static_cast<void>(kl::pictureText(picture, value));
    static_cast<void>(kl::pictureText(picture, text));
  }
  typeLines(text.substr(0, 1024));
  return 0;
}
