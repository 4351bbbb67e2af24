// The threads that run async commands. A thread is started for a task whenever none is idle, up
// to a high ceiling, so that tasks stalled on a slow hub never hold back the ones asked after
// them; past the ceiling tasks wait their turn, but never past their expiry: a waiting task whose
// time is up runs at once on the pool's timekeeper thread (such a task returns at once, its limit
// being over). Destroying the pool drops the tasks not started and joins every thread: nothing
// runs on once the application has begun to exit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qel::shell {

class WorkerPool {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WorkerPool(unsigned max_threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> task, Clock::time_point expires = Clock::time_point::max());

 private:
  struct Waiting {
    std::function<void()> task;
    Clock::time_point expires;
  };
  void run();
  void keep_time();

  const unsigned max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable wake_keeper_;
  std::deque<Waiting> tasks_;
  unsigned idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  std::thread keeper_;  // started the first time a task has to wait for a thread
};

}  // namespace qel::shell
