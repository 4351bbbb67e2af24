// One HTTP exchange on libcurl, with its own easy handle, bounded by a two-phase time limit.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qel::hub::detail {

// The answer bodies that all exchanges hold at once. Each exchange keeps its first
// kFreeBodyBytes outside it, so that small answers always go through; past them, what its body
// takes comes from the budget, and a body that cannot grow within it fails the exchange.
class BodyBudget {
 public:
  explicit BodyBudget(std::size_t capacity) : capacity_(capacity) {}
  bool take(std::size_t bytes);  // false, taking nothing, when the bytes do not fit
  void give_back(std::size_t bytes) { held_ -= bytes; }
  std::size_t held() const { return held_; }
  std::size_t capacity() const { return capacity_; }

 private:
  const std::size_t capacity_;
  std::atomic<std::size_t> held_{0};
};

inline constexpr std::size_t kBodyBytesInFlight = std::size_t{256} << 20;
inline constexpr std::size_t kFreeBodyBytes = std::size_t{64} << 10;
BodyBudget& shared_body_budget();  // kBodyBytesInFlight, for every exchange

// What one body holds of a budget; given back when the body goes.
class BodyHold {
 public:
  BodyHold() = default;
  explicit BodyHold(BodyBudget* budget) : budget_(budget) {}
  BodyHold(BodyHold&& other) noexcept { *this = std::move(other); }
  BodyHold& operator=(BodyHold&& other) noexcept;
  ~BodyHold() { release(); }

  // Makes room for a body of `capacity` bytes; false when the budget cannot give it.
  bool grow_to(std::size_t capacity);
  std::size_t capacity() const { return capacity_; }

 private:
  void release();
  BodyBudget* budget_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t taken_ = 0;
};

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
  BodyHold hold;      // the body's share of the budget, given back after the body goes
  std::string body;   // raw bytes of the body (complete only)
  std::string error;  // the client's one-line description of the failure
};

// Performs one exchange and waits for it. Thread-safe; nothing is kept between calls.
HttpOutcome perform_exchange(const HttpRequest& request);

// Set once the application quits: exchanges stop at their next wake-up (within 100 ms).
void cancel_all();
void resume_for_tests();  // undoes cancel_all()

}  // namespace qel::hub::detail
