// How a picture's drawing is shared out: the team of threads that runs the
// renderer's loops (every index once, each worker one call at a time, loops
// from several threads at once and from within a call), and the work that
// the next picture's bands are planned from (the pixels that painted
// elements cover count).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <QImage>
#include <QtTest>

#include <ormel/GlGraphInputData.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/ViewSettings.h>

#include "TestSupport.h"
#include "render/EdgeShapes.h"
#include "render/ElementSelection.h"
#include "render/FrameBins.h"
#include "render/FramePlan.h"
#include "render/PictureContext.h"
#include "render/WorkerTeam.h"

namespace {

// Every call of one loop, recorded: how often each index came, the workers
// seen, and whether a worker ever made two calls at once.
struct LoopRecord {
  explicit LoopRecord(int count, int workers) : calls(static_cast<std::size_t>(count)), busy(workers) {}
  std::vector<std::atomic<int>> calls;
  std::vector<std::atomic<bool>> busy;
  std::atomic<int> badWorker{0};
  std::atomic<int> overlapping{0};
  std::atomic<int> returned{0};

  // What a call does: a few microseconds of work, so that the threads'
  // calls overlap.
  void call(int index, int worker) {
    if (worker < 0 || worker >= static_cast<int>(busy.size())) {
      ++badWorker;
    } else if (busy[static_cast<std::size_t>(worker)].exchange(true)) {
      ++overlapping;
    }
    ++calls[static_cast<std::size_t>(index)];
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
    while (std::chrono::steady_clock::now() < until) {
    }
    if (worker >= 0 && worker < static_cast<int>(busy.size()))
      busy[static_cast<std::size_t>(worker)] = false;
    ++returned;
  }

  QString fault() const {
    int missing = 0, repeated = 0;
    for (const std::atomic<int>& c : calls) {
      missing += c.load() == 0;
      repeated += c.load() > 1;
    }
    if (missing || repeated || badWorker || overlapping || returned != static_cast<int>(calls.size()))
      return QString("%1 indexes never called, %2 called more than once, %3 calls by a worker out of range, %4 "
                     "by a worker already in a call, %5 of %6 returned")
          .arg(missing)
          .arg(repeated)
          .arg(badWorker.load())
          .arg(overlapping.load())
          .arg(returned.load())
          .arg(calls.size());
    return QString();
  }
};

} // namespace

class TestFramePlan : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void teamCallsEveryIndexOnce_data() {
    QTest::addColumn<int>("helpers");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("workers"); // the workers a call may be made by
    QTest::newRow("more indexes than threads") << 3 << 200 << 4 << 4;
    QTest::newRow("fewer indexes than threads") << 7 << 3 << 8 << 3;
    QTest::newRow("below 1: the whole team") << 5 << 60 << 0 << 6;
    QTest::newRow("more threads asked than the team has") << 2 << 60 << 9 << 3;
    QTest::newRow("one thread") << 3 << 20 << 1 << 1;
    QTest::newRow("a team of none") << 0 << 20 << 4 << 1;
  }

  // Loops one after another, as a picture runs them: the threads that
  // worked on one take part in the next.
  void teamCallsEveryIndexOnce() {
    QFETCH(int, helpers);
    QFETCH(int, count);
    QFETCH(int, threads);
    QFETCH(int, workers);
    omx::WorkerTeam team(helpers);
    for (int round = 0; round < 30; ++round) {
      LoopRecord record(count, workers);
      omx::parallelFor(team, count, threads, [&](int index, int worker) { record.call(index, worker); });
      const QString fault = record.fault();
      QVERIFY2(fault.isEmpty(), qPrintable(QString("loop %1: %2").arg(round).arg(fault)));
    }
  }

  // A loop that finds the team in use, from another thread, still has
  // every index called once, each worker one call at a time.
  void loopsFromTwoThreadsAtOnce() {
    omx::WorkerTeam team(4);
    constexpr int Count = 40, Workers = 5, Rounds = 40;
    std::atomic<int> faults{0};
    QString firstFault;
    std::mutex faultMutex;
    const auto loops = [&] {
      for (int round = 0; round < Rounds; ++round) {
        LoopRecord record(Count, Workers);
        omx::parallelFor(team, Count, Workers, [&](int index, int worker) { record.call(index, worker); });
        const QString fault = record.fault();
        if (!fault.isEmpty() && faults++ == 0) {
          std::lock_guard<std::mutex> lock(faultMutex);
          firstFault = fault;
        }
      }
    };
    std::thread other(loops);
    loops();
    other.join();
    QVERIFY2(faults == 0, qPrintable(firstFault));
  }

  // A call that runs a loop of its own on the team gets it done.
  void loopWithinACall() {
    omx::WorkerTeam team(3);
    LoopRecord outer(8, 4);
    std::vector<std::unique_ptr<LoopRecord>> inner;
    for (int i = 0; i < 8; ++i)
      inner.push_back(std::make_unique<LoopRecord>(16, 4));
    omx::parallelFor(team, 8, 4, [&](int index, int worker) {
      outer.call(index, worker);
      LoopRecord& mine = *inner[static_cast<std::size_t>(index)];
      omx::parallelFor(team, 16, 4, [&](int i, int w) { mine.call(i, w); });
    });
    QVERIFY2(outer.fault().isEmpty(), qPrintable(outer.fault()));
    for (const auto& record : inner)
      QVERIFY2(record->fault().isEmpty(), qPrintable(record->fault()));
  }

  void paintedNodesCountTheirPixels_data() {
    QTest::addColumn<double>("share"); // of the view's side a node may take
    QTest::addColumn<int>("work");
    // One band: a call, and a work for each 16 pixels of the node.
    QTest::newRow("100 x 100 pixels") << 0.25 << 16 + 100 * 100 / 16;
    QTest::newRow("200 x 200 pixels") << 0.5 << 16 + 200 * 200 / 16;
  }

  // A single square node, far larger in the world than the view, held to
  // a share of the 400 x 400 view's side and drawn in its middle.
  void paintedNodesCountTheirPixels() {
    QFETCH(double, share);
    QFETCH(int, work);
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    omx::GlGraphInputData data(graph.get());
    const omx::node n = graph->addNode();
    data.getElementLayout()->setNodeValue(n, {0, 0, 0});
    data.getElementSize()->setNodeValue(n, {1000, 1000, 1000});
    omx::GlScene scene(graph.get());
    omx::GlGraphInputData& drawn = *scene.getGlGraphComposite()->getInputData();
    omx::ViewSettings settings = drawn.viewSettings();
    settings.maxNodeShare = share;
    settings.labels = false;
    drawn.setViewSettings(settings);

    const QSizeF viewport(400, 400);
    omx::ParallelEdgesTable parallel;
    omx::PictureContext context;
    QVERIFY(omx::makePicture(drawn, scene.getCamera(), viewport, parallel, context));
    omx::ElementSelection selection;
    const omx::Selection selected = selection.select(context, scene.getCamera(), viewport, 1);
    const QImage image(viewport.toSize(), QImage::Format_ARGB32_Premultiplied);
    const omx::FramePlan plan(image, 1, 1);
    QCOMPARE(int(plan.bands().size()), 1);
    omx::FrameBins bins;
    const omx::FrameBins::Totals totals = bins.bin(context, selection.order(), selected, plan);
    QCOMPARE(int(totals.nodes), 1);
    QCOMPARE(int(totals.work), work);
  }
};

QTEST_MAIN(TestFramePlan)
#include "tst_frameplan.moc"
