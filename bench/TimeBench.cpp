// Moving the cursor of a graph's timeline, as the time bar does:
//   TimeStep/N         one step of a time bar playing at a normal rate, a
//                      thousandth of the span, forward to the end and back
//   TimeStepAgeing/N   the same with ageing on (fading in and out over a
//                      hundredth of the span): the fading elements are
//                      updated at every step as well
//   TimeScrub/N        a jump of half the span, back and forth
//   TimeWindow/N       the window changed between none and a tenth of the
//                      span, the cursor in the middle
// N is the number of element-intervals of a growing network: nodes arrive
// ever faster, each for one or two spells; edges join a new node to one or
// two that arrived before it, each for one or two spells of their own.
// The graph is built in memory once per N and shared by the cases.

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QLocale>
#include <QString>

#include <benchmark/benchmark.h>

#include <ormel/Graph.h>
#include <ormel/StringProperty.h>

#include "GexfNames.h"
#include "GraphMLSchema.h"
#include "StableRandom.h"
#include "Timeline.h"

using omx::viewer::Timeline;

namespace {

constexpr double SPAN = 1000.0;

struct TimedBenchGraph {
  std::unique_ptr<omx::Graph> graph;
  std::unique_ptr<Timeline> timeline;
  QString error;
};

QString number(double v) {
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// One or two spells from start on, the second after a gap.
std::string spells(double start, std::uint64_t key, double meanLength, int* count) {
  const double first = meanLength * (0.2 + 1.6 * stableUnit(key));
  QString text = QString("[%1,%2]").arg(number(start), number(start + first));
  *count = 1;
  if (stableUnit(key + 1) < 0.5) {
    const double gap = meanLength * 0.5 * stableUnit(key + 2);
    const double second = meanLength * (0.2 + 1.6 * stableUnit(key + 3));
    const double from = start + first + gap;
    text += QString(";[%1,%2]").arg(number(from), number(from + second));
    *count = 2;
  }
  return text.toStdString();
}

TimedBenchGraph* benchGraph(std::size_t intervals) {
  static std::map<std::size_t, std::unique_ptr<TimedBenchGraph>> built;
  std::unique_ptr<TimedBenchGraph>& slot = built[intervals];
  if (slot)
    return slot.get();
  slot = std::make_unique<TimedBenchGraph>();
  omx::Graph* graph = omx::newGraph();
  slot->graph.reset(graph);
  // About 1.5 spells a node and 1.5 edges a node of 1.5 spells each.
  const auto nodes = static_cast<unsigned>(static_cast<double>(intervals) / 3.75);
  const omx::node first = graph->addNodes(nodes);
  std::vector<double> arrival(nodes);
  std::vector<std::pair<omx::node, omx::node>> ends;
  for (unsigned i = 0; i < nodes; ++i) {
    arrival[i] = SPAN * std::sqrt(static_cast<double>(i) / nodes);
    const int degree = i == 0 ? 0 : 1 + static_cast<int>(stableMix(i * 7 + 1) % 2);
    for (int k = 0; k < degree; ++k) {
      const unsigned j = static_cast<unsigned>(stableMix(i * 7 + 2 + static_cast<unsigned>(k)) % i);
      ends.emplace_back(omx::node(first.id + i), omx::node(first.id + j));
    }
  }
  const omx::edge firstEdge = graph->addEdges(ends);
  auto* times = graph->getLocalProperty<omx::StringProperty>(omx::viewer::GexfNames::SPELLS);
  std::size_t made = 0;
  int count = 0;
  for (unsigned i = 0; i < nodes && made < intervals; ++i) {
    times->setNodeValue(omx::node(first.id + i), spells(arrival[i], i * 11ull, SPAN / 4, &count));
    made += static_cast<std::size_t>(count);
  }
  for (std::size_t e = 0; e < ends.size() && made < intervals; ++e) {
    const double start = std::max(arrival[ends[e].first.id - first.id], arrival[ends[e].second.id - first.id]);
    times->setEdgeValue(omx::edge(firstEdge.id + static_cast<unsigned>(e)),
                        spells(start + SPAN / 100 * stableUnit(e * 13 + 5), e * 13 + (1ull << 40), SPAN / 8,
                               &count));
    made += static_cast<std::size_t>(count);
  }
  slot->timeline = Timeline::fromGexf(graph, omx::viewer::GraphMLSchema(), &slot->error);
  return slot.get();
}

Timeline* ready(benchmark::State& state, std::size_t intervals) {
  TimedBenchGraph* g = benchGraph(intervals);
  if (!g->timeline) {
    state.SkipWithError(qPrintable("no timeline: " + g->error));
    return nullptr;
  }
  Timeline* timeline = g->timeline.get();
  timeline->setAgeing(0, 0);
  timeline->setWindow(0);
  timeline->setTime(timeline->first() + (timeline->last() - timeline->first()) / 2);
  state.counters["intervals"] = static_cast<double>(timeline->intervalCount());
  return timeline;
}

// Plays forward to the end and back, a step of a thousandth of the span.
void stepCases(benchmark::State& state, std::size_t intervals, double fade) {
  Timeline* timeline = ready(state, intervals);
  if (!timeline)
    return;
  timeline->setAgeing(fade, fade);
  const double step = (timeline->last() - timeline->first()) / 1000;
  double direction = 1;
  double changed = 0;
  for (auto _ : state) {
    double t = timeline->time() + direction * step;
    if (t > timeline->last() || t < timeline->first()) {
      direction = -direction;
      t = timeline->time() + direction * step;
    }
    changed += static_cast<double>(timeline->setTime(t));
  }
  state.counters["changed"] = benchmark::Counter(changed, benchmark::Counter::kAvgIterations);
  timeline->setAgeing(0, 0);
}

void TimeStep(benchmark::State& state, std::size_t intervals) {
  stepCases(state, intervals, 0);
}

void TimeStepAgeing(benchmark::State& state, std::size_t intervals) {
  stepCases(state, intervals, SPAN / 100);
}

void TimeScrub(benchmark::State& state, std::size_t intervals) {
  Timeline* timeline = ready(state, intervals);
  if (!timeline)
    return;
  const double quarter = (timeline->last() - timeline->first()) / 4;
  bool late = false;
  double changed = 0;
  for (auto _ : state) {
    late = !late;
    changed += static_cast<double>(timeline->setTime(timeline->first() + (late ? 3 : 1) * quarter));
  }
  state.counters["changed"] = benchmark::Counter(changed, benchmark::Counter::kAvgIterations);
}

void TimeWindow(benchmark::State& state, std::size_t intervals) {
  Timeline* timeline = ready(state, intervals);
  if (!timeline)
    return;
  const double tenth = (timeline->last() - timeline->first()) / 10;
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    timeline->setWindow(wide ? tenth : 0);
  }
  timeline->setWindow(0);
}

} // namespace

void registerTimeBenchmarks() {
  for (std::size_t n : {std::size_t(100000), std::size_t(1000000)}) {
    const std::string size = std::to_string(n);
    benchmark::RegisterBenchmark(("TimeStep/" + size).c_str(), TimeStep, n)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("TimeStepAgeing/" + size).c_str(), TimeStepAgeing, n)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("TimeScrub/" + size).c_str(), TimeScrub, n)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("TimeWindow/" + size).c_str(), TimeWindow, n)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
}
