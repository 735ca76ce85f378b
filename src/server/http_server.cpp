/*
 * Puts the hall behind an HTTP server: a request becomes a call on the hall, and the answer it
 * returns is copied into the response. The constructor registers handlers and limits, bind() opens
 * the socket, and run() then accepts on it, so the calls must come in that order. A connection
 * passes through a bounded queue to a worker thread, where a request meets the rate limit before
 * its route, and the logger measures it at the end. The start time travels between those two steps
 * in thread-local variables.
 */
#include "server/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "server/text.h"

namespace kl::server {
namespace {

// httplib's own pool queues connections without bound; this one holds a
// fixed number waiting and makes the acceptor wait past that, so a flood
// waits in the kernel's backlog instead of the server's memory.
class ConnectionQueue final : public httplib::TaskQueue {
 public:
  // The threads start in the body, once the members they use are initialised, because work() locks
  // the mutex at once.
  ConnectionQueue(int threads, std::size_t waiting) : waiting_(waiting) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  // Blocks the accepting thread while the queue is full. With 64 threads the limit is 256, so
  // connection 257 waits here until a worker takes one. A stop also ends the wait, and the job is
  // then queued even past the limit.
  void enqueue(std::function<void()> job) override {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return stopping_ || jobs_.size() < waiting_; });
    jobs_.push_back(std::move(job));
    // Unlocked before the notice, so the woken worker does not run straight into a held mutex.
    lock.unlock();
    ready_.notify_one();
  }
  void shutdown() override {
    {
      // The flag changes under the mutex; otherwise a thread that had just tested it and was about
      // to sleep could miss the notice and block the joins below.
      std::lock_guard guard(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // An empty queue here means stopping. Jobs still queued at a stop are run first, so
        // shutdown() returns after they are done.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // The place is free as soon as the job is taken, not when it ends, and the job runs without
      // the lock.
      room_.notify_one();
      job();
    }
  }

  std::size_t waiting_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

using Clock = std::chrono::steady_clock;
// Each request is read, answered and logged on one thread.
thread_local Clock::time_point requestStart;
// Tells a start time set for this request from one left by an earlier request on the same thread.
// A request the library rejects before the pre-routing handler is logged with 0 seconds.
thread_local bool requestTimed = false;

// The method is the client's own text. Folding unknown ones into "other" keeps the metrics map
// from growing with invented names, and keeps quotes out of a label.
std::string methodLabel(const std::string& method) {
  for (const char* known : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"})
    if (method == known) return method;
  return "other";
}

void answer(httplib::Response& res, const Answer& from) {
  res.status = from.status;
  for (const auto& [name, value] : from.headers) res.set_header(name, value);
  res.set_content(from.body, from.type);
}

// The client's address as the rate limiter counts it.
std::string clientAddress(const httplib::Request& req, bool trustProxy) {
  // Without a proxy the header is whatever the client wrote, so it must not choose the bucket.
  if (!trustProxy) return req.remote_addr;
  // The proxy adds its own line after any the client wrote: only the last
  // line, and its last address, are the proxy's word.
  const std::size_t lines = req.get_header_value_count("X-Forwarded-For");
  if (lines == 0) return req.remote_addr;
  const std::string forwarded = req.get_header_value("X-Forwarded-For", lines - 1);
  const std::size_t comma = forwarded.rfind(',');
  std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
  last.erase(0, last.find_first_not_of(' '));
  last.erase(last.find_last_not_of(' ') + 1);
  // The 64-character cap is well above the length of a written IPv6 address and bounds the keys
  // the limiter stores.
  return last.empty() || last.size() > 64 ? req.remote_addr : last;
}

// Keeps a parameter that is absent (nullopt) apart from one given with an empty value.
std::optional<std::string> param(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return std::nullopt;
  return req.get_param_value(name);
}

}  // namespace

// The handlers capture this object's address, so it must stay where it was made; the hall is held
// by reference and must outlive it.
struct HttpServer::Impl {
  Hall& hall;
  HttpSettings settings;
  RateLimiter limiter;
  httplib::Server server;
  int port = -1;
  int listening = -1;

  Impl(Hall& h, const HttpSettings& s) : hall(h), settings(s), limiter(s.ratePerSecond, s.burst) {}

  void routes() {
    // At least one thread, or queued connections would wait forever.
    const int threads = settings.threads < 1 ? 1 : settings.threads;
    // The library calls this when it starts to serve, and owns and deletes the queue returned.
    server.new_task_queue = [threads] {
      return new ConnectionQueue(threads, static_cast<std::size_t>(threads) * 4);
    };
    // Runs on the new socket before it is bound. SO_REUSEADDR lets a restarted server take its
    // port while old connections linger in TIME_WAIT; the descriptor is kept for bind() to raise
    // the backlog.
    server.set_socket_options([this](int socket) {
      const int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listening = socket;
    });
    // Answers go out at once, not after the delayed acknowledgement of the
    // request (40 ms on Linux) that Nagle's algorithm would wait for.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(settings.maxBody);
    server.set_read_timeout(settings.readTimeoutSeconds, 0);
    server.set_write_timeout(settings.readTimeoutSeconds, 0);
    // An idle connection that is kept open occupies a worker thread, so it gets no longer than a
    // silent client does.
    server.set_keep_alive_timeout(settings.readTimeoutSeconds);
    server.set_keep_alive_max_count(1000);
    server.set_default_headers(
        {{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}});

    // Handled ends the request here, so a refused one does not reach its route. A POST to whatever
    // path pays the submission cost: with the defaults, a burst of 200 tokens covers 20
    // submissions at 10 each.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      requestStart = Clock::now();
      requestTimed = true;
      const bool submission = req.method == "POST";
      if (!limiter.allow(clientAddress(req, settings.trustProxy),
                         submission ? settings.submissionCost : 1.0)) {
        hall.metrics().refusal("rate limited");
        answer(res, Hall::refusal(429, "rate limited",
                                  "Too many requests from your address; wait a moment."));
        res.set_header("Retry-After", "1");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });

    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      const double seconds =
          requestTimed ? std::chrono::duration<double>(Clock::now() - requestStart).count() : 0;
      requestTimed = false;
      hall.metrics().request(methodLabel(req.method), res.status, seconds);
      // Method and path come from the client, hence logSafe. The line is built whole and written
      // in one call so that lines from several threads do not mix.
      const std::string line = logSafe(req.method) + " " + logSafe(req.path) + " " +
                               std::to_string(res.status) + " " +
                               std::to_string(static_cast<long>(seconds * 1e6)) + "us " +
                               std::to_string(res.body.size()) + "B\n";
      std::fputs(line.c_str(), stderr);
    });

    server.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
      // An answer that already has a body, such as the hall's own refusal, keeps it.
      if (!res.body.empty()) return;
      // The library refuses an oversized body before the route runs, so this is where it is
      // counted.
      if (res.status == 413) hall.metrics().refusal("too large");
      const bool api = req.path.rfind("/api/", 0) == 0;
      const char* line = res.status == 413   ? "The replay is larger than the server takes."
                         : res.status == 404 ? "Nothing here."
                         : res.status == 400 ? "The request is not HTTP the server reads."
                                             : "The request cannot be answered.";
      const char* reason = res.status == 413   ? "too large"
                           : res.status == 404 ? "not found"
                                               : "bad request";
      if (api) {
        const int status = res.status;
        answer(res, Hall::refusal(status, reason, line));
      } else {
        res.set_content(std::string(line) + "\n", "text/plain; charset=us-ascii");
      }
    });

    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
          res.status = 500;
          answer(res, Hall::refusal(500, "internal", "The server failed on this request."));
        });

    server.Get("/api/?", [this](const httplib::Request&, httplib::Response& res) {
      answer(res, hall.info());
    });
    server.Post("/api/games", [this](const httplib::Request& req, httplib::Response& res) {
      answer(res, hall.submit(req.body));
    });
    server.Get("/api/scores", [this](const httplib::Request& req, httplib::Response& res) {
      answer(res, hall.scores(param(req, "board"), param(req, "limit"), param(req, "after")));
      res.set_header("Cache-Control", "no-cache");
    });
    // The group also matches an empty name, which goes to the hall like another.
    server.Get(R"(/api/games/([^/]*))",
               [this](const httplib::Request& req, httplib::Response& res) {
                 answer(res, hall.game(req.matches[1].str()));
               });
    server.Get(
        R"(/games/([^/]*)\.replay)", [this](const httplib::Request& req, httplib::Response& res) {
          answer(res, hall.replay(req.matches[1].str(), req.get_header_value("If-None-Match")));
          res.set_header("Access-Control-Allow-Origin", "*");
        });
    server.Get(
        "/", [this](const httplib::Request&, httplib::Response& res) { answer(res, hall.page()); });
    server.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
      answer(res, hall.health());
    });
    server.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
      answer(res, hall.metricsText());
    });
    // The redirect adds the slash so that the page's relative links resolve under /play/.
    if (!settings.webDir.empty()) {
      server.Get("/play", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/play/", 301);
      });
      server.set_file_extension_and_mimetype_mapping("bin", "application/octet-stream");
      server.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
      if (!server.set_mount_point("/play/", settings.webDir))
        std::fprintf(stderr, "kestralombardine-server: %s: no such folder\n",
                     logSafe(settings.webDir).c_str());
    }
  }
};

// Routes are set up before bind(), which needs the socket callback in place.
HttpServer::HttpServer(Hall& hall, const HttpSettings& settings)
    : impl_(std::make_unique<Impl>(hall, settings)) {
  impl_->routes();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
HttpServer::~HttpServer() = default;

// The port stays -1 when binding fails. For port 0 the library returns the one the system chose.
// Calling listen again on a socket that already listens changes its backlog.
int HttpServer::bind() {
  if (impl_->settings.port == 0) {
    impl_->port = impl_->server.bind_to_any_port(impl_->settings.host);
  } else if (impl_->server.bind_to_port(impl_->settings.host, impl_->settings.port)) {
    impl_->port = impl_->settings.port;
  }
  // The library listens with a backlog of 5: connections that come together
  // (a page's files, a client's retries, a benchmark) would be dropped.
  if (impl_->port >= 0 && impl_->listening >= 0) ::listen(impl_->listening, SOMAXCONN);
  return impl_->port;
}

// Blocks the caller until stop(), and returns after the connection queue has drained and its
// threads are joined.
bool HttpServer::run() {
  return impl_->server.listen_after_bind();
}

void HttpServer::stop() {
  impl_->server.stop();
}

}  // namespace kl::server
