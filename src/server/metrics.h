#pragma once
// The server's counters, in Prometheus' text format at /metrics: requests by
// method and status, verifications by outcome with their latency, refusals
// by reason, and the request latency.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace kl::server {

class Metrics {
 public:
  void request(const std::string& method, int status, double seconds);
  void verification(const std::string& outcome, double seconds);
  void refusal(const std::string& reason);
  // The text, with the gauges given.
  std::string text(std::size_t queued, int workers);

 private:
  struct Histogram {
    static constexpr std::array<double, 12> kBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                       0.05,   0.1,   0.25,   0.5,   1,    2.5};
    std::array<std::uint64_t, kBounds.size()> counts{};
    std::uint64_t count = 0;
    double sum = 0;
    void add(double seconds);
    void write(std::string& out, const std::string& name) const;
  };

  std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::uint64_t> requests_;
  std::map<std::string, std::uint64_t> verifications_;
  std::map<std::string, std::uint64_t> refusals_;
  Histogram requestSeconds_, verificationSeconds_;
};

}  // namespace kl::server
