/*
 * Runs one blocking libcurl transfer and turns its result into an HttpAnswer. Each call makes its
 * own handle, sets the options and headers, performs the transfer and then reads the status, type
 * and redirect target from the handle. The body gathers in a local Received through takeBody and
 * moves into the answer only on success. Failures come back as text in `failure`, with the status
 * left at 0; an HTTP error status such as 404 is an ordinary answer.
 */
#include "programs/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#ifndef KL_VERSION
#define KL_VERSION "unknown"
#endif

namespace kl {
namespace {

struct Received {
  std::string body;
  std::size_t limit = 0;
  bool tooLong = false;
};

// libcurl may call this many times, once for each piece. A piece that would pass the limit is
// dropped whole: with a limit of 1048576 and 1040000 bytes held, 16384 more would make 1056384, so
// the transfer stops. Exactly the limit is still accepted.
std::size_t takeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  const std::size_t bytes = size * count;
  if (received.body.size() + bytes > received.limit) {
    received.tooLong = true;
    return 0;  // libcurl stops the transfer
  }
  received.body.append(data, bytes);
  return bytes;
}

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpAnswer httpRequest(std::string_view method, const std::string& url, std::string_view body,
                       std::string_view contentType, const HttpLimits& limits) {
  static std::once_flag started;
  std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  HttpAnswer answer;
  const std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) {
    answer.failure = "libcurl could not start";
    return answer;
  }
  CURL* c = curl.get();
  char error[CURL_ERROR_SIZE] = {};
  Received received;
  received.limit = limits.maxAnswer;
  std::unique_ptr<curl_slist, CurlFree> headers;
  const auto addHeader = [&headers](const std::string& line) {
    curl_slist* more = curl_slist_append(headers.get(), line.c_str());
    // On failure the old list is intact and stays owned. On success the head may be the same
    // pointer, so it is released before the reset, which would otherwise free the list just
    // extended.
    if (more != nullptr) {
      (void)headers.release();
      headers.reset(more);
    }
  };
  addHeader("Accept: application/json");
  // The body goes at once: no wait for a "100 Continue" the server may never send.
  addHeader("Expect:");
  const std::string payload(body);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "kestralombardine/" KL_VERSION);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  // This stops an answer whose announced length is too great; takeBody counts the bytes of one
  // that announces none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxAnswer));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, takeBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
  if (method == "POST") {
    addHeader("Content-Type: " +
              std::string(contentType.empty() ? "application/octet-stream" : contentType));
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so `payload` must outlive the transfer. The
    // explicit size lets the body hold zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, payload.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  const CURLcode done = curl_easy_perform(c);
  // Tested before the general failure, since a stop by takeBody also comes back as a write error.
  if (received.tooLong || done == CURLE_FILESIZE_EXCEEDED) {
    answer.failure = "its answer is longer than " + std::to_string(limits.maxAnswer) + " bytes";
    return answer;
  }
  if (done != CURLE_OK) {
    answer.failure = error[0] != '\0' ? error : curl_easy_strerror(done);
    return answer;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  // The handle owns these strings, so they are copied before it is freed.
  const char* type = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
    answer.contentType = type;
  const char* location = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
    answer.location = location;
  answer.body = std::move(received.body);
  return answer;
}

}  // namespace kl
