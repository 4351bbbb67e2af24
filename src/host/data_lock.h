// The lock on the trader's data folder. Two instances started from different desktop sessions
// do not see each other over D-Bus, and each would write its own journal over the other's: the
// first holds an OS lock on a file in the folder, which the kernel releases when the process
// ends, however it ends.
#pragma once

#include <string>
#include <utility>

namespace qel::host {

class DataLock {
 public:
  enum class State {
    held,         // this process holds the folder
    busy,         // another process does
    unavailable,  // no lock could be made (the folder cannot be created, no file locks): not held
  };

  // Creates the folder when missing and tries the lock once, without waiting.
  static DataLock take(const std::string& folder);

  DataLock(DataLock&& other) noexcept;
  DataLock& operator=(DataLock&& other) noexcept;
  ~DataLock();

  State state() const { return state_; }
  const std::string& error() const { return error_; }  // for `unavailable`

 private:
  DataLock(State state, int fd, std::string error) : state_(state), fd_(fd), error_(std::move(error)) {}
  State state_;
  int fd_;  // open while held; closing it releases the lock
  std::string error_;
};

inline constexpr const char* kLockFileName = ".qel-vaza.lock";
inline constexpr const char* kDataFolderBusy =
    "QEL Vaza est déjà ouvert avec ces données, dans une autre session. Ferme-le là-bas, puis "
    "relance-le ici : rien n'a été modifié.";

}  // namespace qel::host
