#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <QThreadPool>

class QThread;

namespace omx {

// Threads that stay with the renderer and take the indexes of one parallel
// loop after another. A picture runs a few loops in a row (select, bin,
// draw), microseconds apart: a thread that has just worked waits for the
// next loop by spinning a little before it sleeps, so that the loops of one
// picture hand over without waking threads; a thread that was not needed
// sleeps at once. A loop wakes only as many sleeping threads as it asks for.
// A thread is started when a loop first asks for it, so that a process that
// draws small pictures alone holds none. Owns its threads; joins them when
// destroyed.
class WorkerTeam {
public:
  // At most helpers threads besides the calling one (at least 0).
  explicit WorkerTeam(int helpers);
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  int helpers() const { return helpers_; }

  // As parallelFor(): work(index, worker) for every index in [0, count), on
  // the calling thread and at most threads - 1 of the team's (below 1: all
  // of them), returning when every call has returned. A loop started while
  // another runs (from another thread, or from within a call) runs on
  // threads of a pool of its own instead, or alone on the calling thread.
  template <typename Work>
  void run(int count, int threads, Work&& work) {
    using Fn = std::remove_reference_t<Work>;
    runErased(count, threads, [](void* fn, int index, int worker) { (*static_cast<Fn*>(fn))(index, worker); },
              const_cast<void*>(static_cast<const void*>(&work)));
  }

private:
  using Call = void (*)(void* work, int index, int worker);
  // One loop's indexes, shared by whoever takes part: a thread that comes
  // late holds the loop it saw, finds no index left and touches nothing
  // else, whatever loop runs by then.
  struct Loop {
    int count = 0;
    int workers = 0; // the calling thread included
    Call call = nullptr;
    void* work = nullptr;
    std::atomic<int> next{0};
    std::atomic<int> joined{1}; // the calling thread is worker 0
    std::atomic<int> done{0};
  };

  void runErased(int count, int threads, Call call, void* work);
  void take(Loop& loop, int worker);
  void serve();

  const int helpers_;
  std::vector<QThread*> threads_; // started so far, under running_; owned
  std::mutex running_;            // held by the loop that has the team
  QThreadPool overflow_;          // for loops that find the team in use

  std::mutex mutex_; // guards loop_, sleepers_ and stop_
  std::condition_variable wake_;
  std::shared_ptr<Loop> loop_;
  std::atomic<unsigned> generation_{0}; // counts the loops handed out
  int sleepers_ = 0;
  bool stop_ = false;

  std::mutex doneMutex_;
  std::condition_variable finished_;
};

// parallelFor() (ormel/internal/ParallelFor.h) on a team.
template <typename Work>
void parallelFor(WorkerTeam& team, int count, int threads, Work&& work) {
  team.run(count, threads, std::forward<Work>(work));
}

} // namespace omx
