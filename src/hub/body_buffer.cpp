/*
 * Receives bytes into a growing buffer and charges what exceeds the free allowance to a budget
 * that buffers share. append() picks the new size, grow_to() reserves from the budget before it
 * allocates, and release() gives back the charge with the memory.
 */
#include "hub/body_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qel::hub::detail {
namespace {

constexpr std::size_t kPage = 4096;

std::size_t whole_pages(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

}  // namespace

bool BodyBudget::take(std::size_t bytes) {
  std::size_t held = held_.load();
  do {
    // Compared by subtraction, so a huge request cannot wrap around. When another thread changes
    // the total first, the failed exchange reloads `held` and the fit is checked again.
    if (bytes > capacity_ - held) return false;
  } while (!held_.compare_exchange_weak(held, held + bytes));
  return true;
}

BodyBudget& shared_body_budget() {
  static BodyBudget budget(kBodyBytesInFlight);
  return budget;
}

BodyBuffer& BodyBuffer::operator=(BodyBuffer&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    most_ = other.most_;
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    taken_ = std::exchange(other.taken_, 0);
  }
  return *this;
}

bool BodyBuffer::append(const char* data, std::size_t length) {
  if (length == 0) return true;
  const std::size_t need = size_ + length;
  if (need < size_) return false;
  // Doubling, as a string would grow, or only what is needed when the budget is short.
  const std::size_t doubled = std::max(need, std::min(2 * capacity_, most_));
  if (need > capacity_ && !grow_to(doubled) && !grow_to(need)) return false;
  std::memcpy(data_ + size_, data, length);
  size_ = need;
  return true;
}

bool BodyBuffer::grow_to(std::size_t capacity) {
  // The charge counts whole pages less the allowance: 65537 bytes need 17 pages, 69632 bytes, so
  // 4096 are taken.
  const std::size_t taken = capacity > kFreeBodyBytes ? whole_pages(capacity) - kFreeBodyBytes : 0;
  if (taken > taken_ && budget_ && !budget_->take(taken - taken_)) return false;
  const auto undo = [&] {
    if (taken > taken_ && budget_) budget_->give_back(taken - taken_);
    return false;
  };
  if (capacity <= kFreeBodyBytes) {
    // Small bodies, the usual answers, stay on the heap: no system call per exchange.
    void* grown = std::realloc(data_, capacity);
    if (!grown) return undo();
    data_ = static_cast<char*>(grown);
  } else {
    capacity = whole_pages(capacity);
    void* grown = mapped() ? mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                           : mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) return undo();
    // mapped() still answers for the old block, because capacity_ changes only at the end: this is
    // the one move from heap to pages, where the bytes must be copied by hand.
    if (!mapped()) {
      if (size_) std::memcpy(grown, data_, size_);
      std::free(data_);
    }
    data_ = static_cast<char*>(grown);
  }
  capacity_ = capacity;
  if (budget_) taken_ = std::max(taken_, taken);
  return true;
}

void BodyBuffer::release() {
  // Must run before capacity_ is cleared, since mapped() reads it to choose between munmap and
  // free.
  if (mapped()) munmap(data_, capacity_);
  else std::free(data_);
  if (budget_ && taken_) budget_->give_back(taken_);
  data_ = nullptr;
  size_ = capacity_ = taken_ = 0;
}

}  // namespace qel::hub::detail
