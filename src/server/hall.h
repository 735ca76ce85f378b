#pragma once
// What the hall of fame answers, apart from HTTP: a submission verified and
// stored, the boards, one entry, a replay's bytes, the page. The HTTP layer
// (http_server.*) only turns requests into these calls and answers back.
#include <atomic>
#include <chrono>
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
  Store& store_;
  HallSettings settings_;
  Metrics metrics_;
  WorkerPool pool_;
};

// An entry as the API gives it; rank holds the places known.
std::string entryJson(const Entry& entry);

}  // namespace kl::server
