/*
 * Counts requests, verifications and refusals, and writes them out in Prometheus' text format. One
 * mutex guards the maps and both histograms: the public methods take it, while the histogram's own
 * methods rely on their caller holding it. Counts build up from the start of the process and are
 * not reset by a reading.
 */
#include "server/metrics.h"

#include <cstdio>

namespace kl::server {
namespace {

// Prints without padding zeros: 0.0005 stays "0.0005" and 1 becomes "1", which keeps the bucket
// labels short and stable.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace

// Buckets are cumulative, as the format asks: 0.003 s raises the nine from 0.005 up to 2.5. A 3 s
// sample raises none of them and shows in count and sum.
void Metrics::Histogram::add(double seconds) {
  for (std::size_t i = 0; i < kBounds.size(); ++i)
    if (seconds <= kBounds[i]) ++counts[i];
  ++count;
  sum += seconds;
}

void Metrics::Histogram::write(std::string& out, const std::string& name) const {
  out += "# TYPE " + name + " histogram\n";
  for (std::size_t i = 0; i < kBounds.size(); ++i)
    out += name + "_bucket{le=\"" + number(kBounds[i]) + "\"} " + std::to_string(counts[i]) + "\n";
  // The +Inf bucket must equal the total, so it is written from count.
  out += name + "_bucket{le=\"+Inf\"} " + std::to_string(count) + "\n";
  out += name + "_sum " + number(sum) + "\n";
  out += name + "_count " + std::to_string(count) + "\n";
}

void Metrics::request(const std::string& method, int status, double seconds) {
  std::lock_guard guard(mutex_);
  // A pair not seen before starts at zero.
  ++requests_[{method, status}];
  requestSeconds_.add(seconds);
}

void Metrics::verification(const std::string& outcome, double seconds) {
  std::lock_guard guard(mutex_);
  ++verifications_[outcome];
  verificationSeconds_.add(seconds);
}

void Metrics::refusal(const std::string& reason) {
  std::lock_guard guard(mutex_);
  ++refusals_[reason];
}

// The lock is held throughout, so the figures belong to one moment. The two gauges are passed in
// because they are current values kept elsewhere. Labels are written without escaping: outcomes
// and reasons must hold no quote, backslash or line break.
std::string Metrics::text(std::size_t queued, int workers) {
  std::lock_guard guard(mutex_);
  std::string out;
  out += "# HELP kl_requests_total HTTP requests answered, by method and status.\n";
  out += "# TYPE kl_requests_total counter\n";
  for (const auto& [key, count] : requests_)
    out += "kl_requests_total{method=\"" + key.first + "\",code=\"" + std::to_string(key.second) +
           "\"} " + std::to_string(count) + "\n";
  out += "# HELP kl_request_duration_seconds Time from a request read to its answer.\n";
  requestSeconds_.write(out, "kl_request_duration_seconds");
  out += "# HELP kl_verifications_total Replays played through, by outcome.\n";
  out += "# TYPE kl_verifications_total counter\n";
  for (const auto& [outcome, count] : verifications_)
    out += "kl_verifications_total{outcome=\"" + outcome + "\"} " + std::to_string(count) + "\n";
  out += "# HELP kl_verification_duration_seconds Time a verification took, queue included.\n";
  verificationSeconds_.write(out, "kl_verification_duration_seconds");
  out += "# HELP kl_refusals_total Submissions refused, by reason.\n";
  out += "# TYPE kl_refusals_total counter\n";
  for (const auto& [reason, count] : refusals_)
    out += "kl_refusals_total{reason=\"" + reason + "\"} " + std::to_string(count) + "\n";
  out += "# HELP kl_verification_queue Verifications waiting for a worker.\n";
  out += "# TYPE kl_verification_queue gauge\n";
  out += "kl_verification_queue " + std::to_string(queued) + "\n";
  out += "# HELP kl_verification_workers Threads that verify.\n";
  out += "# TYPE kl_verification_workers gauge\n";
  out += "kl_verification_workers " + std::to_string(workers) + "\n";
  return out;
}

}  // namespace kl::server
