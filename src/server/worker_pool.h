#pragma once
// A fixed number of threads taking jobs from a queue of a fixed length: the
// verifications of one instance. A job that finds the queue full is refused
// at once, so the server answers 503 rather than queue without bound.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kl::server {

class WorkerPool {
 public:
  WorkerPool(int threads, std::size_t queueLength);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the queue is full (or the pool stops): the job will not run.
  bool tryPost(std::function<void()> job);
  std::size_t queued();
  int threads() const { return static_cast<int>(threads_.size()); }

 private:
  void work();

  std::size_t queueLength_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kl::server
