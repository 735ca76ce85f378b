#pragma once
// The hall of fame over HTTP/1.1: routes, limits on what a client may send
// and how slowly, one log line a request, and a stop that lets the requests
// under way finish.
#include <functional>
#include <memory>
#include <string>

#include "server/hall.h"
#include "server/rate_limiter.h"

namespace kl::server {

struct HttpSettings {
  std::string host = "127.0.0.1";
  int port = 8080;     // 0: any free port
  std::string webDir;  // served under /play/ when set
  int threads = 64;    // connections served at once
  std::size_t maxBody = 256u << 10;
  double ratePerSecond = 100;  // tokens an address earns a second; 0: no limit
  double burst = 200;
  double submissionCost = 10;  // a submission's tokens; any other request costs 1
  int readTimeoutSeconds = 5;
  // Behind a reverse proxy: an address is the last one X-Forwarded-For
  // names (the one the proxy added), not the proxy's.
  bool trustProxy = false;
};

class HttpServer {
 public:
  HttpServer(Hall& hall, const HttpSettings& settings);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The port bound, or -1 (the reason on standard error).
  int bind();
  // Serves until stop(); false when it could not.
  bool run();
  // From any thread: no new connection; the requests under way finish.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kl::server
