// One HTTP exchange on libcurl, with its own easy handle, bounded by a two-phase time limit.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "hub/body_buffer.h"

namespace qel::hub::detail {

struct HttpRequest {
  std::string url;
  bool post = false;
  // Extra request headers, "Name: value", sent in this order.
  std::vector<std::string> headers;
  // Sent as the POST body; ignored for GET.
  std::string body;
  // Applies once until the status line and headers are in, counted from `asked`, then once more,
  // counted afresh from the end of the headers, for the body.
  std::chrono::milliseconds limit{0};
  // When the page asked for the exchange; past `asked + limit` nothing is sent.
  std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now();
  BodyBudget* budget = nullptr;  // null: the shared budget
};

struct HttpOutcome {
  enum class Kind {
    client_failed,  // the client could not be made
    no_status,      // no final status line and headers: refused, timed out, transport failure
    body_failed,    // status and headers in, but the body could not be read whole
    complete,       // status and whole body
  };
  Kind kind = Kind::client_failed;
  long status = 0;
  BodyBuffer body;    // raw bytes of the body (complete only)
  std::string error;  // the client's one-line description of the failure
};

// Performs one exchange and waits for it. Thread-safe; nothing is kept between calls.
HttpOutcome perform_exchange(const HttpRequest& request);

// Set once the application quits: exchanges stop at their next wake-up (within 100 ms).
void cancel_all();
void resume_for_tests();  // undoes cancel_all()

}  // namespace qel::hub::detail
