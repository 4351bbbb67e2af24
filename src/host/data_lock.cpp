/*
 * Takes a non-blocking flock on a file in the data folder and ties it to a descriptor with a
 * single owner: take() opens and locks, a move hands the descriptor on, and closing it ends the
 * hold.
 */
#include "host/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace qel::host {

DataLock DataLock::take(const std::string& folder) {
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) return DataLock(State::unavailable, -1, folder + " : " + made.message());
  const std::string path = (std::filesystem::path(folder) / kLockFileName).string();
  // Close-on-exec: the web processes that the shell starts must not inherit, and so keep, it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return DataLock(State::unavailable, -1, path + " : " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return DataLock(State::held, fd, {});
  // Saved before close(), which may overwrite errno; the code tells a busy folder from an
  // unavailable one by it.
  const int failure = errno;
  ::close(fd);
  if (failure == EWOULDBLOCK) return DataLock(State::busy, -1, {});
  return DataLock(State::unavailable, -1, path + " : " + std::strerror(failure));
}

DataLock::DataLock(DataLock&& other) noexcept
    : state_(other.state_), fd_(std::exchange(other.fd_, -1)), error_(std::move(other.error_)) {}

DataLock& DataLock::operator=(DataLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far goes first; the source is then left with -1, so its destructor closes
    // nothing.
    if (fd_ >= 0) ::close(fd_);
    state_ = other.state_;
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::move(other.error_);
  }
  return *this;
}

DataLock::~DataLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace qel::host
