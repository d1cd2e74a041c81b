/*
 * Runs the layout on a worker thread while a local event loop keeps the calling thread serving the
 * dialog. Two atomics link them: the worker stores the share done, which a timer polls, and Cancel
 * sets a flag that the worker's next progress call passes on. The call returns only after the
 * worker has ended.
 */
#include "BackgroundLayout.h"

#include <atomic>
#include <memory>

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include "GraphLayout.h"

namespace omx::viewer {
namespace {

constexpr int ProgressSteps = 1000;
constexpr int ShowAfterMs = 400;
constexpr int PollMs = 50;

} // namespace

bool BackgroundLayout::run(Graph* graph, QWidget* parent, const QString& title) {
  std::atomic<double> done{0.0};
  std::atomic<bool> cancelled{false};
  // Needs no atomic: the worker writes it, and this thread reads it only after wait().
  bool finished = false;
  std::unique_ptr<QThread> worker(QThread::create([&] {
    finished = GraphLayout::apply(graph, [&](double share) {
      done = share;
      return !cancelled;
    });
  }));

  QProgressDialog dialog(QString("Laying out %1...").arg(title), "Cancel", 0, ProgressSteps, parent);
  dialog.setWindowTitle("Layout");
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(ShowAfterMs);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setValue(0);
  QObject::connect(&dialog, &QProgressDialog::canceled, [&] {
    cancelled = true;
    dialog.setLabelText("Cancelling...");
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // setValue also shows the dialog once the layout has taken long enough.
    dialog.setValue(static_cast<int>(done * (ProgressSteps - 1)));
  });
  QEventLoop loop;
  // Connected before start(), so a layout that ends before exec() still has its quit queued for
  // the loop.
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  poll.start(PollMs);
  loop.exec();
  worker->wait();
  return finished && !cancelled;
}

} // namespace omx::viewer
