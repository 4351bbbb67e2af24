// A fixed pool of worker threads. Tasks run in any order and may overlap; the pool never blocks
// the thread that submits. Threads that are still busy when the pool goes away are left to
// finish on their own (they keep the shared state alive), so quitting never waits for a slow
// exchange.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qel::shell {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> task);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
  };
  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

}  // namespace qel::shell
