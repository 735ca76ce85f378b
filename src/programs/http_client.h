#pragma once
// One HTTP request to a hall of fame server, through libcurl, with bounded
// time and size: a server that is slow, silent or sends without end is given
// up on with one line, never waited for.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace kl {

struct HttpLimits {
  std::chrono::milliseconds connect{10'000};
  // The whole exchange, answer included.
  std::chrono::milliseconds total{30'000};
  // An answer longer than this is no answer of a hall of fame.
  std::size_t maxAnswer = 1 << 20;
};

struct HttpAnswer {
  // The HTTP status; 0 when no answer came (then `failure` says why).
  long status = 0;
  std::string body;
  std::string contentType;
  // Where a redirection points, as the server sent it.
  std::string location;
  std::string failure;
};

// GET, or POST of `body` when `method` is "POST". Only http:// and https://
// are spoken; redirections are not followed.
HttpAnswer httpRequest(std::string_view method, const std::string& url, std::string_view body = {},
                       std::string_view contentType = {}, const HttpLimits& limits = {});

}  // namespace kl
