#pragma once
// A stand-in HTTP server on loopback for the clients' tests: it takes one
// connection at a time, reads one request, notes it and answers what the
// test's handler says: a canned answer, nothing at all (until it is
// destroyed), or more bytes than any client should take.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kl::test {

struct HttpRequestSeen {
  std::string method;
  std::string target;
  std::string headers;  // the header lines as sent, lower-cased names kept as sent
  std::string body;
  std::string header(std::string_view name) const {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = 0;
    while (at < headers.size()) {
      const std::size_t end = headers.find("\r\n", at);
      std::string line = headers.substr(at, end - at);
      const std::size_t colon = line.find(':');
      std::string key = line.substr(0, colon);
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (colon != std::string::npos && key == lower) {
        std::size_t from = colon + 1;
        while (from < line.size() && line[from] == ' ') ++from;
        return line.substr(from);
      }
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return {};
  }
};

struct HttpAnswerGiven {
  std::string status = "200 OK";
  std::string contentType = "application/json";
  std::string extraHeaders;  // whole lines, each ending in \r\n
  std::string body;
  // Never answer: hold the connection until the server is destroyed.
  bool silent = false;
  // Send the body without a length, closing the connection at its end.
  bool unframed = false;
};

class StandInServer {
 public:
  using Handler = std::function<HttpAnswerGiven(const HttpRequestSeen&)>;

  explicit StandInServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe2(stop_, O_CLOEXEC) != 0) {
      throw std::runtime_error(std::string("stand-in server: ") + std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~StandInServer() {
    const char byte = 0;
    (void)!::write(stop_[1], &byte, 1);
    thread_.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<HttpRequestSeen> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Waits for the descriptor or the stop; false at the stop.
  bool wait(int fd, short events) const {
    pollfd fds[2] = {{fd, events, 0}, {stop_[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
      if (errno != EINTR) return false;
    }
    return (fds[1].revents & POLLIN) == 0;
  }

  void serve() {
    while (wait(listener_, POLLIN)) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  void answer(int client) {
    std::string got;
    std::size_t headerEnd = std::string::npos;
    std::size_t length = 0;
    char buffer[65536];
    while (true) {
      if (headerEnd == std::string::npos) {
        headerEnd = got.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
          HttpRequestSeen probe;
          probe.headers = got.substr(0, headerEnd);
          length = std::stoul("0" + probe.header("Content-Length"));
        }
      }
      if (headerEnd != std::string::npos && got.size() >= headerEnd + 4 + length) break;
      if (!wait(client, POLLIN)) return;
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    HttpRequestSeen request;
    const std::size_t lineEnd = got.find("\r\n");
    const std::string first = got.substr(0, lineEnd);
    request.method = first.substr(0, first.find(' '));
    const std::size_t targetAt = first.find(' ') + 1;
    request.target = first.substr(targetAt, first.find(' ', targetAt) - targetAt);
    request.headers = got.substr(lineEnd + 2, headerEnd - lineEnd - 2);
    request.body = got.substr(headerEnd + 4, length);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    const HttpAnswerGiven given = handler_(request);
    if (given.silent) {
      // Until the client gives up and closes, or the test ends.
      while (wait(client, POLLIN) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      return;
    }
    std::string out = "HTTP/1.1 " + given.status + "\r\nContent-Type: " + given.contentType +
                      "\r\n" + given.extraHeaders + "Connection: close\r\n";
    if (!given.unframed) out += "Content-Length: " + std::to_string(given.body.size()) + "\r\n";
    out += "\r\n" + given.body;
    std::size_t sent = 0;
    while (sent < out.size() && wait(client, POLLOUT)) {
      const ssize_t n = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  Handler handler_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<HttpRequestSeen> requests_;
  std::thread thread_;
};

}  // namespace kl::test
