/*
 * Runs queued tasks on threads that are started on demand and kept until destruction. `submit`
 * puts a task at the back; workers in `run` take from the front, while `keep_time` pulls expired
 * tasks from anywhere in the queue. `mutex_` guards the queue, the idle count and the stop flag,
 * and is released while a task runs, so tasks may call `submit` themselves.
 */
#include "shell/worker_pool.h"

#include <algorithm>

namespace qel::shell {

// At least one thread, or a task without expiry would never run.
WorkerPool::WorkerPool(unsigned max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

WorkerPool::~WorkerPool() {
  std::deque<Waiting> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
  }
  wake_.notify_all();
  wake_keeper_.notify_all();
  dropped.clear();  // outside the lock: a task's captures may settle replies as they go
  // Needs no lock: once `stopping_` is set, `submit` adds no more threads. Tasks already running
  // are waited for.
  for (auto& t : threads_) t.join();
  if (keeper_.joinable()) keeper_.join();
}

void WorkerPool::submit(std::function<void()> task, Clock::time_point expires) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  tasks_.push_back({std::move(task), expires});
  // Each idle thread takes one waiting task; a task left over gets a thread of its own.
  if (tasks_.size() > idle_) {
    if (threads_.size() < max_threads_) {
      threads_.emplace_back([this] { run(); });
    } else if (expires != Clock::time_point::max()) {
      if (!keeper_.joinable()) keeper_ = std::thread([this] { keep_time(); });
      wake_keeper_.notify_one();
    }
  }
  wake_.notify_one();
}

void WorkerPool::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (stopping_) return;
    std::function<void()> task = std::move(tasks_.front().task);
    tasks_.pop_front();
    lock.unlock();
    task();
    // Destroys the captures before the lock is retaken, as their destructors might call `submit`.
    task = nullptr;
    lock.lock();
  }
}

void WorkerPool::keep_time() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    Clock::time_point next = Clock::time_point::max();
    for (const Waiting& w : tasks_) next = std::min(next, w.expires);
    // Without a deadline it sleeps until notified, since no waiting task can expire.
    if (next == Clock::time_point::max()) wake_keeper_.wait(lock);
    else wake_keeper_.wait_until(lock, next);
    if (stopping_) return;
    std::vector<std::function<void()>> due;
    const auto now = Clock::now();
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      if (it->expires <= now) {
        due.push_back(std::move(it->task));
        it = tasks_.erase(it);
      } else {
        ++it;
      }
    }
    lock.unlock();
    for (auto& task : due) task();
    due.clear();
    lock.lock();
  }
}

}  // namespace qel::shell
