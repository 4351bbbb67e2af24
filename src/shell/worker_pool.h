// The threads that run async commands. A thread is started for a task whenever none is idle, up
// to a high ceiling, so that tasks stalled on a slow hub never hold back the ones asked after
// them; past the ceiling tasks wait their turn. Destroying the pool drops the tasks not started
// and joins every thread: nothing runs on once the application has begun to exit.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qel::shell {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned max_threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> task);

 private:
  void run();

  const unsigned max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  unsigned idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qel::shell
