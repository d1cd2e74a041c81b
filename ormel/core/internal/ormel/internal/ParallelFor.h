#pragma once

#include <algorithm>
#include <atomic>
#include <memory>

#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace omx {

// Calls work(index, worker) for every index in [0, count), on the calling
// thread and on at most threads - 1 threads of pool (threads below 1: one
// per processor), and returns when every call has returned. Whichever thread
// is free takes the next index, the calling one included, so the work gets
// done even when the pool has no thread to spare; an index is worked on once,
// whoever takes it. worker is 0 for the calling thread and 1 up to threads - 1
// for the others, each worker making one call at a time, so that what a call
// keeps under its worker is its own.
//
// Header only and not installed: shared by the framework's renderer and the
// animator plug-in without adding to what either library exports.
template <typename Work>
void parallelFor(QThreadPool& pool, int count, int threads, Work&& work) {
  if (count <= 0)
    return;
  if (threads < 1)
    threads = std::max(1, QThread::idealThreadCount());
  const int workers = std::min(threads, count);
  if (workers <= 1) {
    for (int i = 0; i < count; ++i)
      work(i, 0);
    return;
  }
  struct Progress {
    std::atomic<int> next{0};
    std::atomic<int> started{1}; // the calling thread is worker 0
    QSemaphore done;
  };
  // Shared with the pool's tasks: one that starts only after every index
  // was taken finds none left, and touches nothing else.
  const auto progress = std::make_shared<Progress>();
  const auto take = [progress, count, &work](int worker) {
    for (int i; (i = progress->next.fetch_add(1)) < count;) {
      work(i, worker);
      progress->done.release();
    }
  };
  for (int w = 1; w < workers; ++w)
    pool.start(QRunnable::create([progress, take] { take(progress->started.fetch_add(1)); }));
  take(0);
  progress->done.acquire(count);
}

} // namespace omx
