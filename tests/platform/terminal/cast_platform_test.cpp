// The asciicast a replay becomes: a header for an 80x25 terminal, then the
// renderer's bytes for each grid at the game's own times, which a terminal
// (and asciinema, where it is installed) turns back into the grids.
#include "platform/terminal/cast_platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "renderer_checks.h"
#include "vt_screen.h"

namespace kl {
namespace {

struct CastEvent {
  double time = 0;
  std::string bytes;
};

// The JSON string starting at `at` (just past its quote), its escapes undone.
std::string jsonString(const std::string& text, std::size_t& at) {
  std::string out;
  while (at < text.size() && text[at] != '"') {
    if (text[at] == '\\') {
      const char kind = text[++at];
      if (kind == 'u') {
        out += static_cast<char>(std::stoi(text.substr(at + 1, 4), nullptr, 16));
        at += 5;
        continue;
      }
      out += kind;
      ++at;
      continue;
    }
    out += text[at++];
  }
  ++at;
  return out;
}

std::vector<CastEvent> events(const std::string& cast) {
  std::vector<CastEvent> out;
  std::istringstream lines(cast);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    CastEvent e;
    EXPECT_EQ(line.front(), '[') << line;
    e.time = std::stod(line.substr(1));
    const std::size_t kind = line.find(", \"o\", \"");
    EXPECT_NE(kind, std::string::npos) << line;
    std::size_t at = kind + 8;
    e.bytes = jsonString(line, at);
    EXPECT_EQ(line.substr(at), "]") << line;
    out.push_back(e);
  }
  return out;
}

Grid gridWith(char code, int row) {
  Grid grid;
  grid.at(row, 10) = Cell{static_cast<std::uint8_t>(code), 14, 1, false};
  grid.at(row, 11) = Cell{'"', 7, 0, false};
  grid.at(row, 12) = Cell{'\\', 7, 0, false};
  grid.at(row, 13) = Cell{0xC9, 10, 0, true};  // a box corner
  return grid;
}

TEST(CastPlatform, GridsBecomeTimedOutputThatRedrawsThem) {
  std::ostringstream out;
  const Grid first = gridWith('A', 3), second = gridWith('B', 20);
  {
    CastPlatform cast(out);
    cast.show(first);
    cast.sleep(std::chrono::milliseconds(1500));
    cast.tone(440, std::chrono::milliseconds(250));
    cast.show(first);  // nothing changed: nothing written
    cast.waitKeyFor(std::chrono::seconds(2));
    cast.show(second);
  }
  const std::string cast = out.str();
  EXPECT_EQ(cast.substr(0, cast.find('\n')),
            "{\"version\": 2, \"width\": 80, \"height\": 25, \"idle_time_limit\": 3.0, "
            "\"env\": {\"TERM\": \"xterm-256color\"}}");
  const std::vector<CastEvent> shown = events(cast);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].time, 0.0);
  EXPECT_EQ(shown[1].time, 3.75);
  test::VtScreen vt;
  vt.feed(shown[0].bytes);
  EXPECT_TRUE(test::showsGrid(vt, first, GlyphMode::utf8));
  vt.feed(shown[1].bytes);
  EXPECT_TRUE(test::showsGrid(vt, second, GlyphMode::utf8));

  // asciinema's own reader (that of `asciinema cat`, which itself wants a
  // terminal) gives back the same bytes, where it is installed.
  if (std::system("python3 -c 'import asciinema.asciicast' >/dev/null 2>&1") != 0) return;
  char path[] = "/tmp/kl-cast-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path, std::ios::binary) << cast;
  std::string played;
  const std::string read =
      "python3 -c 'import sys\nfrom asciinema import asciicast\n"
      "with asciicast.open_from_url(sys.argv[1]) as a:\n"
      " [sys.stdout.buffer.write(t.encode()) for _, _, t in a.stdout_events()]' ";
  if (FILE* pipe = ::popen((read + path + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      played.append(buffer, n);
    ::pclose(pipe);
  }
  ::unlink(path);
  EXPECT_EQ(played, shown[0].bytes + shown[1].bytes);
}

TEST(CastPlatform, JsonStringsEscapeQuotesBackslashesAndControls) {
  EXPECT_EQ(jsonStringBody("a\"b\\c\x1b[0m\r\n\x7f\xe2\x95\x90"),
            "a\\\"b\\\\c\\u001b[0m\\u000d\\u000a\\u007f\xe2\x95\x90");
}

}  // namespace
}  // namespace kl
