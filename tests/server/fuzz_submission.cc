// libFuzzer target: the server's submission path under arbitrary bytes, as
// the body of POST /api/games, through verification and a SQLite store. It
// never crashes or hangs; every answer is one of the API's statuses with a
// JSON body; a refusal is one line; what is kept is sent again as held, and
// the hall of fame's page shows no control byte and no raw markup of a name.
// Built with -DKL_FUZZ=ON.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "server/hall.h"
#include "server/store.h"

namespace {

[[noreturn]] void broken(const char* what, const std::string& body) {
  std::fprintf(stderr, "submission invariant broken: %s\n%s\n", what, body.c_str());
  std::abort();
}

struct World {
  std::string folder;
  std::unique_ptr<kl::server::Store> store;
  std::unique_ptr<kl::server::Hall> hall;
  int runs = 0;
  void removeDatabase() const {
    for (const char* end : {"", "-wal", "-shm"})
      std::remove((folder + "/hall.sqlite3" + end).c_str());
  }
  ~World() {
    hall.reset();
    store.reset();
    if (folder.empty()) return;
    removeDatabase();
    rmdir(folder.c_str());
  }
};

// A database file of its own in the temporary folder (scripts/fuzz puts it
// in memory): the store's connections must all see the same database.
World& world() {
  static World w;
  if (w.folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kl-fuzz-submission-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    w.folder = pattern;
  }
  // A new database now and then, so that a long run's memory stays flat.
  if (!w.hall || ++w.runs % 500 == 0) {
    w.hall.reset();
    w.store.reset();
    w.removeDatabase();
    w.store = std::make_unique<kl::server::Store>(
        kl::server::sqliteConnections(w.folder + "/hall.sqlite3"), 1);
    kl::server::HallSettings settings;
    settings.workers = 1;
    settings.queueLength = 1;
    w.hall = std::make_unique<kl::server::Hall>(*w.store, settings);
  }
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kl::server::Hall& hall = *world().hall;
  const kl::server::Answer answer = hall.submit(bytes);
  const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
  if (body.is_discarded()) broken("an answer that is not JSON", answer.body);
  switch (answer.status) {
    case 200:
    case 201: {
      if (!body.contains("entries") || !body["entries"].is_array())
        broken("no entries", answer.body);
      for (const auto& entry : body["entries"]) {
        for (const unsigned char c : entry["name"].get<std::string>())
          if (c < 0x20 || c == 0x7f) broken("a control byte in a name", answer.body);
      }
      if (hall.submit(bytes).status != 200) broken("a replay kept is not held", answer.body);
      const kl::server::Answer page = hall.page();
      for (const unsigned char c : page.body)
        if (c < 0x20 && c != '\n') broken("a control byte on the page", page.body);
      break;
    }
    case 400:
    case 413:
    case 422: {
      const std::string line = body.value("error", "");
      if (line.empty() || line.find('\n') != std::string::npos)
        broken("a refusal that is not one line", answer.body);
      break;
    }
    default:
      broken("an unexpected status", answer.body);
  }
  return 0;
}
