#pragma once
// Requests from one address, held to a rate: a bucket of tokens for each
// address, filled at a steady rate up to a burst. The addresses live only
// here, in memory, and only while their bucket is not full again.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kl::server {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  // perSecond 0: no limit.
  RateLimiter(double perSecond, double burst, std::size_t maxAddresses = 100'000);
  // Whether a request costing `cost` tokens may go on now.
  bool allow(const std::string& address, double cost, Clock::time_point now = Clock::now());
  std::size_t addresses();

 private:
  struct Bucket {
    double tokens;
    Clock::time_point filled;
  };
  double level(const Bucket& bucket, Clock::time_point now) const;
  void forgetFull(Clock::time_point now);

  double perSecond_, burst_;
  std::size_t maxAddresses_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace kl::server
