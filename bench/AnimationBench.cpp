// Benchmarks of the animator's frame steps, its metric-speed rebuild and the
// node-link view's redraw, on lattice graphs of 1k to 1M nodes with two edges
// per node, together with two baselines measured in the same run: the memory
// floor of writing one int per element, and the straightforward design of a
// tree map walked in key order with a virtual setter per element.
//
// Every case reports per_element: its time per iteration divided by the
// graph's number of nodes plus edges, in seconds.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <ormel/DoubleProperty.h>
#include <ormel/GlMainWidget.h>
#include <ormel/Graph.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "BaselineLoops.h"
#include "BaselineProperty.h"
#include "BenchGraph.h"
#include "NodesAndEdgesAnimatorConfigWidget.h"
#include "NodesAndEdgesAnimatorInteractor.h"

namespace {

const unsigned StepSizes[] = {1000, 10000, 100000, 1000000};
const unsigned RedrawSizes[] = {1000, 10000, 100000};

// The time per element: the inverse of the rate of elements per second, in
// seconds (the console shows it with its prefix, "1.2ns").
void reportPerElement(benchmark::State& state, const BenchGraph& g) {
  state.counters["per_element"] =
      benchmark::Counter(static_cast<double>(g.elementCount()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["elements"] = static_cast<double>(g.elementCount());
}

// The real node-link view, its redraw turned into nothing, so that a step
// measures the writing of the values alone.
class SilentView : public omx::NodeLinkDiagramComponent {
public:
  void draw() override {}
};

// The animator component installed on a silent view of g, as the host would
// have it: slider at 0 (a step at every frame signal, one texture frame a
// step), the metric mode and difference box as asked, "metric" in both lists.
class AnimatorRig {
public:
  AnimatorRig(const BenchGraph& g, bool metricMode, bool difference) {
    view.setGraph(g.graph());
    panel.speedSlider->setValue(0);
    panel.metricRadioButton->setChecked(metricMode);
    panel.manuelRadioButton->setChecked(!metricMode);
    panel.useDiffCheckBox->setChecked(difference);
    component.viewChanged(&view);
  }
  ~AnimatorRig() { component.clear(); }

  // One frame signal past the last one: with the slider at 0 every call steps.
  void step() { component.nextFrame(++frame); }

  SilentView view;
  NodesAndEdgesAnimatorConfigWidget panel;
  NodesAndEdgesAnimatorInteractorComponent component{&panel};
  int frame = 0;
};

void ManualStep(benchmark::State& state, unsigned nodes) {
  BenchGraph& g = BenchGraph::shared(nodes);
  AnimatorRig rig(g, false, false);
  for (auto _ : state)
    rig.step();
  if (rig.component.getCurrentTextureFrame() != rig.frame)
    state.SkipWithError("a call did not step");
  reportPerElement(state, g);
}

void MetricStep(benchmark::State& state, unsigned nodes) {
  BenchGraph& g = BenchGraph::shared(nodes);
  AnimatorRig rig(g, true, false);
  if (!rig.component.isMetricSpeed() || rig.component.nodeSpeeds().size() != g.nodeCount() ||
      rig.component.edgeSpeeds().size() != g.edgeCount()) {
    state.SkipWithError("the metric speeds were not built");
    return;
  }
  for (auto _ : state)
    rig.step();
  reportPerElement(state, g);
}

// A rebuild as after a click on a metric list: the metric's bounds are
// computed afresh too, since one value was written since the last rebuild.
void MetricRebuild(benchmark::State& state, unsigned nodes, bool difference) {
  BenchGraph& g = BenchGraph::shared(nodes);
  AnimatorRig rig(g, true, difference);
  omx::DoubleProperty* metric = g.metric();
  const omx::node n0(0);
  const omx::edge e0(0);
  for (auto _ : state) {
    metric->setNodeValue(n0, metric->getNodeValue(n0));
    metric->setEdgeValue(e0, metric->getEdgeValue(e0));
    rig.component.changeSpeedProperty();
  }
  if (rig.component.nodeSpeeds().size() != g.nodeCount() ||
      rig.component.edgeSpeeds().size() != g.edgeCount())
    state.SkipWithError("the metric speeds were not rebuilt");
  reportPerElement(state, g);
}

// The memory floor: one int written per element into a plain vector.
void BaselineWrite(benchmark::State& state, unsigned nodes) {
  const BenchGraph& g = BenchGraph::shared(nodes);
  std::vector<int> values(g.elementCount());
  int value = 0;
  for (auto _ : state) {
    writeEvery(values.data(), values.size(), --value);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(values.data());
  reportPerElement(state, g);
}

// The straightforward design: a balanced-tree map per element kind, keyed by
// the element, holding (speed factor, running position), and an integer
// property behind a virtual setter.
struct TreeMapDesign {
  std::map<omx::node, std::pair<float, float>> nodeSpeeds;
  std::map<omx::edge, std::pair<float, float>> edgeSpeeds;
  std::unique_ptr<BaselineProperty> property = BaselineProperty::makeVectorBacked();

  explicit TreeMapDesign(const BenchGraph& g) {
    omx::DoubleProperty* metric = g.metric();
    const double nodeMin = metric->getNodeMin(), nodeMax = metric->getNodeMax();
    const double edgeMin = metric->getEdgeMin(), edgeMax = metric->getEdgeMax();
    std::unique_ptr<omx::Iterator<omx::node>> nodes(g.graph()->getNodeIterator());
    while (nodes->hasNext()) {
      const omx::node n = nodes->next();
      const double v = metric->getNodeValue(n);
      nodeSpeeds[n] = {static_cast<float>((v - nodeMin) / (nodeMax - nodeMin) * 0.9 + 0.1), 0.0f};
    }
    std::unique_ptr<omx::Iterator<omx::edge>> edges(g.graph()->getEdgeIterator());
    while (edges->hasNext()) {
      const omx::edge e = edges->next();
      const double v = metric->getEdgeValue(e);
      edgeSpeeds[e] = {static_cast<float>((v - edgeMin) / (edgeMax - edgeMin) * 0.9 + 0.1), 0.0f};
    }
  }

  // Built once per size and kept, as the design would keep it between
  // rebuilds: every repetition walks the same maps, laid out in memory as a
  // fresh build in id order lays them (the kindest layout for the walk).
  static TreeMapDesign& shared(const BenchGraph& g) {
    static std::map<const BenchGraph*, std::unique_ptr<TreeMapDesign>> designs;
    std::unique_ptr<TreeMapDesign>& d = designs[&g];
    if (!d)
      d = std::make_unique<TreeMapDesign>(g);
    return *d;
  }
};

// One step of the straightforward design: both maps walked in key order,
// each entry advanced by the animator's arithmetic and written through the
// virtual setter.
void BaselineTreeMapStep(benchmark::State& state, unsigned nodes) {
  const BenchGraph& g = BenchGraph::shared(nodes);
  TreeMapDesign& design = TreeMapDesign::shared(g);
  BaselineProperty& property = *design.property;
  const float add = 1.0f;
  for (auto _ : state) {
    for (auto& entry : design.nodeSpeeds) {
      entry.second.second -= entry.second.first * add;
      property.setNodeValue(entry.first, static_cast<int>(entry.second.second));
    }
    for (auto& entry : design.edgeSpeeds) {
      entry.second.second -= entry.second.first * add;
      property.setEdgeValue(entry.first, static_cast<int>(entry.second.second));
    }
  }
  benchmark::DoNotOptimize(property.getNodeValue(omx::node(0)));
  reportPerElement(state, g);
}

// One redraw of the real view into its 1280 x 800 off-screen frame buffer,
// every node and edge drawn with a frame of its sprite sheet.
void Redraw(benchmark::State& state, unsigned nodes) {
  BenchGraph& g = BenchGraph::shared(nodes);
  g.makeDrawable();
  omx::NodeLinkDiagramComponent view;
  omx::GlMainWidget* widget = view.getGlMainWidget();
  widget->resize(1280, 800);
  view.setGraph(g.graph());
  view.draw(); // loads the sheets
  if (widget->frameBuffer().size() != QSize(1280, 800)) {
    state.SkipWithError("the view did not draw at 1280 x 800");
    return;
  }
  for (auto _ : state)
    view.draw();
  reportPerElement(state, g);
}

} // namespace

void registerAnimationBenchmarks() {
  using benchmark::RegisterBenchmark;
  const auto name = [](const char* base, unsigned nodes) {
    return std::string(base) + "/" + std::to_string(nodes);
  };
  for (unsigned n : StepSizes)
    RegisterBenchmark(name("ManualStep", n).c_str(), ManualStep, n)->Unit(benchmark::kMicrosecond);
  for (unsigned n : StepSizes)
    RegisterBenchmark(name("MetricStep", n).c_str(), MetricStep, n)->Unit(benchmark::kMicrosecond);
  // Wall-clock time: a large rebuild spreads its work over threads, whose
  // time the calling thread's processor time would leave out.
  for (unsigned n : StepSizes)
    RegisterBenchmark(name("MetricRebuild", n).c_str(), MetricRebuild, n, false)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  for (unsigned n : StepSizes)
    RegisterBenchmark((name("MetricRebuild", n) + "/diff").c_str(), MetricRebuild, n, true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  // The floor of the frames of RealGraphBench, timed as they are.
  for (unsigned n : StepSizes)
    RegisterBenchmark(name("BaselineWrite", n).c_str(), BaselineWrite, n)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  for (unsigned n : StepSizes)
    RegisterBenchmark(name("BaselineTreeMapStep", n).c_str(), BaselineTreeMapStep, n)
        
        ->Unit(benchmark::kMicrosecond);
  // A redraw works on every core: the wall clock too.
  for (unsigned n : RedrawSizes)
    RegisterBenchmark(name("Redraw", n).c_str(), Redraw, n)->UseRealTime()->Unit(benchmark::kMillisecond);
}
