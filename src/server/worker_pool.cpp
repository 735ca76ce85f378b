/*
 * Runs jobs on a fixed set of threads: tryPost queues one under the mutex and wakes a thread,
 * whose work loop takes the oldest first.
 */
#include "server/worker_pool.h"

namespace kl::server {

WorkerPool::WorkerPool(int threads, std::size_t queueLength) : queueLength_(queueLength) {
  // A count below 1 still starts one thread, or queued jobs would never run.
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    // Set under the lock, so no thread misses it between its test and its wait.
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool WorkerPool::tryPost(std::function<void()> job) {
  {
    std::lock_guard guard(mutex_);
    if (stopping_ || jobs_.size() >= queueLength_) return false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

std::size_t WorkerPool::queued() {
  std::lock_guard guard(mutex_);
  return jobs_.size();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Jobs taken are finished before the pool stops: someone waits for each.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so posting and other jobs go on meanwhile.
    job();
  }
}

}  // namespace kl::server
