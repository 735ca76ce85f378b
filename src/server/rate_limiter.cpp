/*
 * Limits requests with a token bucket per address, refilled by elapsed time when it is used rather
 * than by a timer. A mutex guards the map, and the number of addresses is bounded.
 */
#include "server/rate_limiter.h"

#include <algorithm>

namespace kl::server {

RateLimiter::RateLimiter(double perSecond, double burst, std::size_t maxAddresses)
    : perSecond_(perSecond), burst_(std::max(burst, 1.0)), maxAddresses_(maxAddresses) {}

// At 100 a second, 50 tokens become 100 after half a second; after two seconds 250 is cut to a
// burst of 200.
double RateLimiter::level(const Bucket& bucket, Clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - bucket.filled).count();
  return std::min(burst_, bucket.tokens + seconds * perSecond_);
}

// A full bucket equals a new one, so forgetting it changes no decision. The caller holds the
// mutex.
void RateLimiter::forgetFull(Clock::time_point now) {
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    it = level(it->second, now) >= burst_ ? buckets_.erase(it) : std::next(it);
  }
}

bool RateLimiter::allow(const std::string& address, double cost, Clock::time_point now) {
  if (perSecond_ <= 0) return true;
  std::lock_guard guard(mutex_);
  auto found = buckets_.find(address);
  if (found == buckets_.end()) {
    if (buckets_.size() >= maxAddresses_) {
      forgetFull(now);
      // Still full of addresses all over their rate: forget them all rather
      // than grow, or refuse everyone new.
      if (buckets_.size() >= maxAddresses_) buckets_.clear();
    }
    found = buckets_.emplace(address, Bucket{burst_, now}).first;
  }
  Bucket& bucket = found->second;
  bucket.tokens = level(bucket, now);
  bucket.filled = now;
  // A refusal takes no tokens, so retrying does not lengthen the wait.
  if (bucket.tokens < cost) return false;
  bucket.tokens -= cost;
  return true;
}

std::size_t RateLimiter::addresses() {
  std::lock_guard guard(mutex_);
  return buckets_.size();
}

}  // namespace kl::server
