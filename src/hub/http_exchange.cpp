// libcurl exchange driven through a private multi handle, so that the time limit can be
// applied in two phases with our own clock: until the final status line and headers are in,
// then afresh for the body.
#include "hub/http_exchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "hub/status_line.h"

namespace qel::hub::detail {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> cancelled{false};

CURLcode global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// What the callbacks see of the answer as it arrives.
struct Receiver {
  long last_status = 0;      // code of the latest status line
  bool headers_done = false; // the final (non-1xx) header block has ended
  bool too_large = false;
  bool over_budget = false;
  BodyBuffer body;
};

// Hub and studio answers are small JSON documents; a body past this size is refused rather
// than allowed to exhaust memory.
constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* rx = static_cast<Receiver*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    rx->last_status = status_code(line).value_or(0);
  } else if (line == "\r\n" || line == "\n") {
    // Informational answers (100 Continue …) are followed by the real one.
    if (rx->last_status >= 200) rx->headers_done = true;
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* rx = static_cast<Receiver*>(user);
  const std::size_t length = size * count;
  rx->headers_done = true;
  const std::size_t need = rx->body.size() + length;
  if (need > kMaxBodyBytes) {
    rx->too_large = true;
    return 0;  // curl stops the transfer with a write error
  }
  if (!rx->body.append(data, length)) {
    rx->over_budget = true;
    return 0;
  }
  return length;
}

std::string describe(CURLcode code, const char* error_buffer) {
  if (error_buffer[0] != '\0') return error_buffer;
  return curl_easy_strerror(code);
}

std::string headers_timeout_text(std::chrono::milliseconds limit) {
  return "Operation timed out: no answer status and headers within " + std::to_string(limit.count()) + " ms";
}

HttpOutcome client_failure(std::string text) {
  HttpOutcome out;
  out.kind = HttpOutcome::Kind::client_failed;
  out.error = std::move(text);
  return out;
}

}  // namespace

void cancel_all() { cancelled = true; }
void resume_for_tests() { cancelled = false; }

HttpOutcome perform_exchange(const HttpRequest& request) {
  if (cancelled) return client_failure("exchange cancelled: the application is quitting");
  const auto limit = std::max(request.limit, std::chrono::milliseconds(1));
  // Until the headers, the limit runs from the moment the page asked; a call that waited past it
  // for a thread sends nothing.
  auto deadline = std::min(Clock::now(), request.asked) + limit;
  if (Clock::now() >= deadline) {
    HttpOutcome out;
    out.kind = HttpOutcome::Kind::no_status;
    out.error = headers_timeout_text(limit);
    return out;
  }
  if (const CURLcode init = global_init(); init != CURLE_OK) {
    return client_failure(std::string("curl_global_init: ") + curl_easy_strerror(init));
  }
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return client_failure("cannot create a curl handle");

  HttpOutcome out;
  // A NUL inside the address would silently cut it short once handed to curl as a C string.
  if (request.url.find('\0') != std::string::npos) {
    out.kind = HttpOutcome::Kind::no_status;
    out.error = "URL rejected: the address contains a NUL character";
    return out;
  }

  Receiver rx;
  rx.body = BodyBuffer(request.budget ? request.budget : &shared_body_budget(), kMaxBodyBytes);
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const std::string& header : request.headers) {
    curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
    if (!grown) return client_failure("cannot allocate the request headers");
    headers.release();
    headers.reset(grown);
  }
  if (request.post) {
    // No "Expect: 100-continue" round trip for larger bodies: only the named headers go out.
    curl_slist* grown = curl_slist_append(headers.get(), "Expect:");
    if (!grown) return client_failure("cannot allocate the request headers");
    headers.release();
    headers.reset(grown);
  }

  CURL* h = easy.get();
  CURLcode set = CURLE_OK;
  auto opt = [&](CURLoption option, auto value) {
    if (set == CURLE_OK) set = curl_easy_setopt(h, option, value);
  };
  opt(CURLOPT_ERRORBUFFER, error_buffer);
  opt(CURLOPT_URL, request.url.c_str());
  opt(CURLOPT_NOSIGNAL, 1L);
  opt(CURLOPT_PROTOCOLS_STR, "http");
  opt(CURLOPT_REDIR_PROTOCOLS_STR, "http");
  // The services live on loopback: never route them through a proxy from the environment.
  opt(CURLOPT_NOPROXY, "*");
  // The path goes out exactly as given (no dot-segment squashing).
  opt(CURLOPT_PATH_AS_IS, 1L);
  opt(CURLOPT_FORBID_REUSE, 1L);
  opt(CURLOPT_HEADERFUNCTION, &on_header);
  opt(CURLOPT_HEADERDATA, &rx);
  opt(CURLOPT_WRITEFUNCTION, &on_body);
  opt(CURLOPT_WRITEDATA, &rx);
  if (headers) opt(CURLOPT_HTTPHEADER, headers.get());
  if (request.post) {
    opt(CURLOPT_POST, 1L);
    opt(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    opt(CURLOPT_POSTFIELDS, request.body.data());
  }
  if (set != CURLE_OK) return client_failure(curl_easy_strerror(set));
  if (const CURLMcode added = curl_multi_add_handle(multi.get(), h); added != CURLM_OK) {
    return client_failure(curl_multi_strerror(added));
  }

  bool body_phase = false;
  bool finished = false;
  bool timed_out = false;
  CURLcode result = CURLE_OK;
  std::string multi_error;

  for (;;) {
    int running = 0;
    if (const CURLMcode mc = curl_multi_perform(multi.get(), &running); mc != CURLM_OK) {
      multi_error = curl_multi_strerror(mc);
      break;
    }
    if (rx.headers_done && !body_phase) {
      body_phase = true;
      deadline = Clock::now() + limit;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
        finished = true;
        result = msg->data.result;
      }
    }
    if (finished) break;
    if (cancelled) {
      multi_error = "exchange cancelled: the application is quitting";
      break;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      timed_out = true;
      break;
    }
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    const int wait_ms = static_cast<int>(std::min<long long>(remaining, 100));
    if (const CURLMcode mc = curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr); mc != CURLM_OK) {
      multi_error = curl_multi_strerror(mc);
      break;
    }
  }
  curl_multi_remove_handle(multi.get(), h);

  const bool got_headers = rx.headers_done;
  if (finished && result == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    out.kind = HttpOutcome::Kind::complete;
    out.status = status;
    out.body = std::move(rx.body);
    return out;
  }
  out.kind = got_headers ? HttpOutcome::Kind::body_failed : HttpOutcome::Kind::no_status;
  out.status = got_headers ? rx.last_status : 0;
  const auto ms = std::to_string(limit.count());
  if (timed_out) {
    out.error = got_headers
                    ? "Operation timed out: the answer body was not complete " + ms + " ms after the headers"
                    : headers_timeout_text(limit);
  } else if (rx.over_budget) {
    const BodyBudget& budget = request.budget ? *request.budget : shared_body_budget();
    out.error = "réponse abandonnée : les réponses en cours dépassent ensemble " +
                std::to_string(budget.capacity() >> 20) + " Mio";
  } else if (rx.too_large) {
    out.error = "answer body larger than " + std::to_string(kMaxBodyBytes >> 20) + " MiB";
  } else if (!multi_error.empty()) {
    out.error = multi_error;
  } else {
    out.error = describe(result, error_buffer);
  }
  return out;
}

}  // namespace qel::hub::detail
