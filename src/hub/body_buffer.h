// Where answer bodies are received, and the budget that bounds them together.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel::hub::detail {

// The answer bodies that all exchanges hold at once. Each body keeps its first kFreeBodyBytes
// outside it, so that small answers always go through; past them, what a body holds comes from
// the budget, and a body that cannot grow within it fails its exchange.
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

// A body's bytes: on the heap while they fit in kFreeBodyBytes, then in pages of their own
// (mapped, grown in place where the kernel can), which go straight back to the system when the
// body goes instead of staying in the allocator's thread arenas.
class BodyBuffer {
 public:
  BodyBuffer() = default;  // outside any budget
  // Room is made by doubling, never past `most` bytes unless a single append needs more.
  BodyBuffer(BodyBudget* budget, std::size_t most) : budget_(budget), most_(most) {}
  BodyBuffer(BodyBuffer&& other) noexcept { *this = std::move(other); }
  BodyBuffer& operator=(BodyBuffer&& other) noexcept;
  ~BodyBuffer() { release(); }

  // False, appending nothing, when the budget or the system cannot give the room.
  bool append(const char* data, std::size_t length);
  bool assign(std::string_view bytes) {
    release();
    return append(bytes.data(), bytes.size());
  }

  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }

 private:
  bool grow_to(std::size_t capacity);
  void release();
  bool mapped() const { return capacity_ > kFreeBodyBytes; }

  BodyBudget* budget_ = nullptr;
  std::size_t most_ = SIZE_MAX;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t taken_ = 0;  // from the budget
};

}  // namespace qel::hub::detail
