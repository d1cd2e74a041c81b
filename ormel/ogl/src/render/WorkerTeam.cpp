#include "WorkerTeam.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <QThread>

#include <ormel/internal/ParallelFor.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace omx {
namespace {

// How long a thread that has just worked looks for the next loop before it
// sleeps: longer than the gaps between the loops of one picture (a few
// microseconds to a dozen), short against the time between pictures, so
// that an idle renderer, or one on a machine busy with other work, holds a
// processor for little more than its work.
constexpr std::chrono::microseconds Spin(30);
// How long the calling thread looks for the last index to be done before it
// sleeps: the loops' last calls mostly end within that.
constexpr std::chrono::microseconds CallerSpin(50);

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until done() or the time is up; true when done() held.
template <typename Done>
bool spinUntil(std::chrono::microseconds time, Done&& done) {
  const auto until = std::chrono::steady_clock::now() + time;
  for (unsigned k = 1;; ++k) {
    if (done())
      return true;
    relax();
    if (k % 64 == 0 && std::chrono::steady_clock::now() > until)
      return false;
  }
}

} // namespace

WorkerTeam::WorkerTeam(int helpers) : helpers_(std::max(0, helpers)) {
  overflow_.setExpiryTimeout(-1);
  overflow_.setMaxThreadCount(std::max(1, helpers_));
}

WorkerTeam::~WorkerTeam() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (QThread* thread : threads_) {
    thread->wait();
    delete thread;
  }
}

void WorkerTeam::take(Loop& loop, int worker) {
  for (int i; (i = loop.next.fetch_add(1)) < loop.count;) {
    loop.call(loop.work, i, worker);
    if (loop.done.fetch_add(1, std::memory_order_acq_rel) + 1 == loop.count) {
      std::lock_guard<std::mutex> lock(doneMutex_);
      finished_.notify_all();
    }
  }
}

void WorkerTeam::serve() {
  unsigned seen = 0;
  bool worked = false;
  for (;;) {
    const auto fresh = [&] { return generation_.load(std::memory_order_acquire) != seen; };
    if (!worked || !spinUntil(Spin, fresh)) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++sleepers_;
      wake_.wait(lock, [&] { return stop_ || fresh(); });
      --sleepers_;
      if (stop_)
        return;
    }
    std::shared_ptr<Loop> loop;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_)
        return;
      seen = generation_.load(std::memory_order_acquire);
      loop = loop_;
    }
    worked = false;
    if (!loop)
      continue;
    const int worker = loop->joined.fetch_add(1);
    if (worker >= loop->workers)
      continue;
    worked = true;
    take(*loop, worker);
  }
}

void WorkerTeam::runErased(int count, int threads, Call call, void* work) {
  if (count <= 0)
    return;
  if (threads < 1)
    threads = helpers() + 1;
  const int workers = std::min({threads, count, helpers() + 1});
  const auto alone = [&] {
    for (int i = 0; i < count; ++i)
      call(work, i, 0);
  };
  if (workers <= 1) {
    alone();
    return;
  }
  std::unique_lock<std::mutex> running(running_, std::try_to_lock);
  if (!running.owns_lock()) {
    parallelFor(overflow_, count, workers, [&](int index, int worker) { call(work, index, worker); });
    return;
  }
  while (static_cast<int>(threads_.size()) < workers - 1) {
    QThread* thread = QThread::create([this] { serve(); });
    thread->setObjectName(QStringLiteral("ormel-draw-%1").arg(threads_.size() + 1));
    threads_.push_back(thread);
    thread->start();
  }
  auto loop = std::make_shared<Loop>();
  loop->count = count;
  loop->workers = workers;
  loop->call = call;
  loop->work = work;
  int sleeping = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loop_ = loop;
    generation_.fetch_add(1, std::memory_order_release);
    sleeping = sleepers_;
  }
  // The threads still spinning from the last loop come by themselves.
  for (int i = 0; i < std::min(sleeping, workers - 1); ++i)
    wake_.notify_one();
  take(*loop, 0);
  const auto allDone = [&] { return loop->done.load(std::memory_order_acquire) == count; };
  if (!spinUntil(CallerSpin, allDone)) {
    std::unique_lock<std::mutex> lock(doneMutex_);
    finished_.wait(lock, allDone);
  }
  // A thread that comes late finds the loop's indexes taken.
  std::lock_guard<std::mutex> lock(mutex_);
  loop_.reset();
}

} // namespace omx
