#pragma once
// What the hall of fame answers, apart from HTTP: a submission verified and
// stored, the boards, one entry, a replay's bytes, the page. The HTTP layer
// (http_server.*) only turns requests into these calls and answers back.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/metrics.h"
#include "server/store.h"
#include "server/verification.h"
#include "server/worker_pool.h"

namespace kl::server {

struct Answer {
  int status = 200;
  std::string type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct HallSettings {
  Budget budget;
  int workers = 4;
  std::size_t queueLength = 16;
};

class Hall {
 public:
  Hall(Store& store, const HallSettings& settings);

  Answer info() const;
  Answer submit(std::string_view bytes);
  Answer scores(const std::optional<std::string>& board, const std::optional<std::string>& limit,
                const std::optional<std::string>& after);
  Answer game(std::string_view id);
  Answer replay(std::string_view hash, std::string_view ifNoneMatch);
  Answer page();
  Answer health();
  Answer metricsText();

  // A JSON error: {"error": line, "reason": token}.
  static Answer refusal(int status, std::string_view reason, std::string_view line);
  Metrics& metrics() { return metrics_; }

 private:
  // The first pages of the boards and the page at /, as answered within the
  // last second: what most readers ask for, served without the database.
  // A game stored here clears them; one stored by another instance shows
  // within the second.
  std::optional<Answer> cached(const std::string& key);
  void keep(const std::string& key, const Answer& answer);
  void forgetCached();

  Store& store_;
  HallSettings settings_;
  Metrics metrics_;
  WorkerPool pool_;
  std::mutex cacheMutex_;
  std::map<std::string, std::pair<std::chrono::steady_clock::time_point, Answer>> cache_;
};

// An entry as the API gives it; rank holds the places known.
std::string entryJson(const Entry& entry);

}  // namespace kl::server
