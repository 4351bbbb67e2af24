#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/data_lock.h"

namespace {

using qel::host::DataLock;

std::string fresh_folder() {
  char pattern[] = "/tmp/qel-lock-XXXXXX";
  return std::string(mkdtemp(pattern)) + "/data/com.test";  // the folder itself is not there yet
}

TEST(DataLock, OneHolderAtATime) {
  const std::string folder = fresh_folder();
  {
    DataLock first = DataLock::take(folder);
    ASSERT_EQ(first.state(), DataLock::State::held) << first.error();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / qel::host::kLockFileName));
    // Another open of the file, as another process would make it, finds the folder taken.
    EXPECT_EQ(DataLock::take(folder).state(), DataLock::State::busy);
    DataLock moved = std::move(first);
    EXPECT_EQ(DataLock::take(folder).state(), DataLock::State::busy);
  }
  EXPECT_EQ(DataLock::take(folder).state(), DataLock::State::held);
  std::filesystem::remove_all(std::filesystem::path(folder).parent_path().parent_path());
}

// The kernel releases the lock of a process that dies without closing anything, and a program
// the holder starts does not inherit it.
TEST(DataLock, ReleasedWhenTheHolderDies) {
  const std::string folder = fresh_folder();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    DataLock lock = DataLock::take(folder);
    // A program that outlives it, as a web process would; `started` ends once it runs.
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0) _exit(1);
    if (fork() == 0) {
      const int quiet = open("/dev/null", O_RDWR);
      for (int fd : {0, 1, 2}) dup2(quiet, fd);
      close(ready[1]);
      execl("/bin/sleep", "sleep", "5", static_cast<char*>(nullptr));
      _exit(1);
    }
    close(started[1]);
    char none;
    (void)!read(started[0], &none, 1);
    const char state = lock.state() == DataLock::State::held ? 'h' : 'x';
    (void)!write(ready[1], &state, 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  EXPECT_EQ(state, 'h');
  EXPECT_EQ(DataLock::take(folder).state(), DataLock::State::busy);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(DataLock::take(folder).state(), DataLock::State::held);
  close(ready[0]);
  std::filesystem::remove_all(std::filesystem::path(folder).parent_path().parent_path());
}

TEST(DataLock, AFolderThatCannotBeMadeHoldsNothing) {
  const DataLock lock = DataLock::take("/proc/qel-no-such-folder/x");
  EXPECT_EQ(lock.state(), DataLock::State::unavailable);
  EXPECT_NE(lock.error().find("/proc/qel-no-such-folder/x"), std::string::npos) << lock.error();
}

}  // namespace
