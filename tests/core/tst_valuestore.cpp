// The value store under mixed single sets, set-alls and runs of consecutive
// ids written in one call: every id must read what a plain map of the writes
// since the last set-all says, whichever way it was written, whether read
// alone or in a run of ids read in one call.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/ValueStore.h>

#include "TestSupport.h"

namespace {

struct Op {
  enum Kind { Set, SetAll, Run } kind;
  unsigned id;    // Set: the id; Run: the first id
  unsigned count; // Run: how many ids
  int value;      // Run: the first id's value, the next ones count up
};

Op set(unsigned id, int value) { return {Op::Set, id, 0, value}; }
Op setAll(int value) { return {Op::SetAll, 0, 0, value}; }
Op run(unsigned first, unsigned count, int value) { return {Op::Run, first, count, value}; }

// What every id reads after the operations, by the plain rule.
class Model {
public:
  explicit Model(int defaultValue) : default_(defaultValue) {}
  void apply(const Op& op) {
    switch (op.kind) {
    case Op::Set:
      values_[op.id] = op.value;
      break;
    case Op::SetAll:
      values_.clear();
      default_ = op.value;
      break;
    case Op::Run:
      for (unsigned i = 0; i < op.count; ++i)
        values_[op.id + i] = op.value + static_cast<int>(i);
      break;
    }
  }
  int get(unsigned id) const {
    const auto it = values_.find(id);
    return it == values_.end() ? default_ : it->second;
  }

private:
  std::map<unsigned, int> values_;
  int default_;
};

const int StoreDefault = -7;

} // namespace

Q_DECLARE_METATYPE(std::vector<Op>)

class TestValueStore : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void readsFollowTheWrites_data() {
    QTest::addColumn<std::vector<Op>>("ops");
    QTest::newRow("a run from id 0") << std::vector<Op>{run(0, 5, 10)};
    QTest::newRow("a run apart from the written ids") << std::vector<Op>{run(5, 3, 10)};
    QTest::newRow("runs that extend each other") << std::vector<Op>{run(0, 3, 10), run(3, 4, 20), run(7, 1, 30)};
    QTest::newRow("a run over part of an earlier one") << std::vector<Op>{run(0, 6, 10), run(2, 2, 50)};
    QTest::newRow("a run after a gap, then one closing it")
        << std::vector<Op>{run(0, 2, 10), run(4, 2, 20), run(2, 2, 30)};
    QTest::newRow("set-all makes runs stale") << std::vector<Op>{run(0, 5, 10), run(7, 2, 20), setAll(3)};
    QTest::newRow("runs after a set-all")
        << std::vector<Op>{run(0, 5, 10), setAll(3), run(2, 2, 40), run(0, 1, 60)};
    QTest::newRow("single sets inside and beyond a run")
        << std::vector<Op>{run(0, 4, 10), set(2, 99), set(6, 7), run(0, 2, 30)};
    QTest::newRow("single sets before a run, then set-all")
        << std::vector<Op>{set(1, 5), set(9, 6), run(0, 3, 10), setAll(2), set(4, 8), run(0, 2, 30)};
    QTest::newRow("a run of none") << std::vector<Op>{run(0, 0, 10), set(3, 4), run(8, 0, 1)};
    QTest::newRow("every frame a run, then a set-all")
        << std::vector<Op>{run(0, 4, 10), run(0, 4, 20), run(0, 4, 30), setAll(-1), run(0, 4, 40)};
  }

  void readsFollowTheWrites() {
    QFETCH(std::vector<Op>, ops);
    omx::ValueStore<int> store(StoreDefault);
    Model model(StoreDefault);
    unsigned highest = 0;
    for (const Op& op : ops) {
      model.apply(op);
      switch (op.kind) {
      case Op::Set:
        store.set(op.id, op.value);
        highest = std::max(highest, op.id);
        break;
      case Op::SetAll:
        store.setAll(op.value);
        break;
      case Op::Run: {
        int calls = 0;
        store.setRun(op.id, op.count, [&](int* values, std::size_t count) {
          ++calls;
          QCOMPARE(count, std::size_t(op.count));
          for (std::size_t i = 0; i < count; ++i)
            values[i] = op.value + static_cast<int>(i);
        });
        QCOMPARE(calls, op.count == 0 ? 0 : 1);
        highest = std::max(highest, op.id + op.count);
        break;
      }
      }
      // After every operation, not only the last: a stale id may read right
      // by chance at the end.
      for (unsigned id = 0; id <= highest + 2; ++id)
        QVERIFY2(store.get(id) == model.get(id),
                 qPrintable(QString("id %1 reads %2, not %3").arg(id).arg(store.get(id)).arg(model.get(id))));
      // Bulk reads from every first id, over every id written and past them.
      for (unsigned first = 0; first <= highest + 2; ++first) {
        std::vector<int> run(highest + 4 - first, 12345);
        store.getRun(first, run.size(), run.data());
        for (std::size_t i = 0; i < run.size(); ++i)
          QVERIFY2(run[i] == model.get(first + unsigned(i)),
                   qPrintable(QString("a run from %1 reads %2 for id %3, not %4")
                                  .arg(first)
                                  .arg(run[i])
                                  .arg(first + i)
                                  .arg(model.get(first + unsigned(i)))));
      }
    }
  }

  void aRunChangesThePropertysBounds() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    for (int i = 0; i < 4; ++i)
      g->addNode();
    for (int i = 0; i < 3; ++i)
      g->addEdge(omx::node(i), omx::node(i + 1));
    omx::DoubleProperty metric(g.get());
    QCOMPARE(metric.getNodeMax(), 0.0);
    QCOMPARE(metric.getEdgeMin(), 0.0);

    metric.setConsecutiveNodeValues(omx::node(1), 3, [](double* values, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i)
        values[i] = 2.0 * static_cast<double>(i + 1);
    });
    metric.setConsecutiveEdgeValues(omx::edge(0), 2, [](double* values, std::size_t) {
      values[0] = -1.0;
      values[1] = -5.0;
    });
    QCOMPARE(metric.getNodeValue(omx::node(0)), 0.0);
    QCOMPARE(metric.getNodeValue(omx::node(3)), 6.0);
    // Read back in one call, past the last node too.
    std::vector<double> nodeValues(5, -1.0);
    metric.getConsecutiveNodeValues(omx::node(0), nodeValues.size(), nodeValues.data());
    QCOMPARE(nodeValues, (std::vector<double>{0.0, 2.0, 4.0, 6.0, 0.0}));
    std::vector<double> edgeValues(2, 7.0);
    metric.getConsecutiveEdgeValues(omx::edge(1), edgeValues.size(), edgeValues.data());
    QCOMPARE(edgeValues, (std::vector<double>{-5.0, 0.0}));
    QCOMPARE(metric.getNodeMax(), 6.0);
    QCOMPARE(metric.getEdgeMin(), -5.0);
    QCOMPARE(metric.getEdgeMax(), 0.0);

    omx::IntegerProperty frames(g.get());
    const std::uint64_t before = frames.nodeValueChanges();
    frames.setConsecutiveNodeValues(omx::node(0), 4, [](int* values, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i)
        values[i] = -1;
    });
    QVERIFY(frames.nodeValueChanges() > before);
    QCOMPARE(frames.getNodeValue(omx::node(3)), -1);
    QCOMPARE(frames.getEdgeValue(omx::edge(0)), 0);
  }
};

QTEST_GUILESS_MAIN(TestValueStore)
#include "tst_valuestore.moc"
