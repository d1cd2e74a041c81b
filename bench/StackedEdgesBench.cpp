// Benchmarks of drawings whose cost once grew with what lies on top of
// itself rather than with the pixels it covers, each in the real node-link
// view at 1280 x 800, fitted on the graph:
//   StackedEdges/Parallel/N/first   N parallel edges between two nodes: the
//                    graph set on the view and its first picture (the table
//                    of parallel edges and the element order built)
//   StackedEdges/Parallel/N/redraw  a later picture of the same
//   StackedEdges/Loops/N/first, /redraw  N self-loops on one node, beside
//                    a second node
//   LongLabel/N/first, /redraw      two nodes, one labelled with a text of N
//                    narrow characters (it shows cut to 200 of them)
// The first pictures build a new graph for every iteration, outside the
// timing; each case reports drawn_edges (or drawn_labels), what the picture
// handed to drawing. The pictures are drawn on every core: timed on the
// wall clock, the time a user waits, as the other redraws are.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <ormel/GlGraphInputData.h>
#include "render/GlGraphRenderer.h"
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

namespace {

const QSize ViewSize(1280, 800);

enum class Stack { Parallel, Loops, Label };

// Two nodes of side 0.5 two units apart, and count edges from the first to
// the second (Parallel) or to itself (Loops), 0.075 wide, as the viewer sizes
// edges beside such nodes; or (Label) a third node, the three ten units
// apart, the middle one labelled with count characters, which show cut.
std::unique_ptr<omx::Graph> stackedGraph(Stack stack, unsigned count) {
  std::unique_ptr<omx::Graph> g(omx::newGraph());
  auto* layout = g->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* size = g->getLocalProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
  const omx::node a = g->addNode();
  const omx::node b = g->addNode();
  const float apart = stack == Stack::Label ? 10.0f : 2.0f;
  layout->setNodeValue(a, {0.0f, 0.0f, 0.0f});
  layout->setNodeValue(b, {apart, 0.0f, 0.0f});
  size->setAllNodeValue({0.5f, 0.5f, 0.5f});
  size->setAllEdgeValue({0.075f, 0.075f, 0.075f});
  if (stack == Stack::Label) {
    layout->setNodeValue(g->addNode(), {-apart, 0.0f, 0.0f});
    g->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::LABEL_PROPERTY)
        ->setNodeValue(a, std::string(count, 'i'));
    g->addEdge(a, b);
    return g;
  }
  for (unsigned i = 0; i < count; ++i)
    g->addEdge(a, stack == Stack::Loops ? a : b);
  return g;
}

void reportDrawn(benchmark::State& state, Stack stack, const omx::NodeLinkDiagramComponent& view) {
  omx::GlMainWidget* widget = view.getGlMainWidget();
  if (widget->frameBuffer().size() != ViewSize) {
    state.SkipWithError("the view did not draw at 1280 x 800");
    return;
  }
  // The same picture again, for its counts: what the view drew.
  QImage image(ViewSize, QImage::Format_ARGB32_Premultiplied);
  omx::GlScene* scene = widget->getScene();
  const omx::GlGraphRenderer::Drawn drawn = omx::GlGraphRenderer::render(
      *scene->getGlGraphComposite()->getInputData(), scene->getCamera(), image, QSizeF(ViewSize), 0, Qt::white);
  if (stack == Stack::Label)
    state.counters["drawn_labels"] = static_cast<double>(drawn.labels);
  else
    state.counters["drawn_edges"] = static_cast<double>(drawn.edges);
}

void StackedFirst(benchmark::State& state, Stack stack, unsigned count) {
  std::unique_ptr<omx::Graph> g = stackedGraph(stack, 0); // outlives the view
  omx::NodeLinkDiagramComponent view;
  view.getGlMainWidget()->resize(ViewSize);
  view.setGraph(g.get());
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<omx::Graph> fresh = stackedGraph(stack, count);
    state.ResumeTiming();
    view.setGraph(fresh.get());
    view.draw();
    state.PauseTiming();
    g = std::move(fresh); // the former graph freed, outside the timing
    state.ResumeTiming();
  }
  reportDrawn(state, stack, view);
}

void StackedRedraw(benchmark::State& state, Stack stack, unsigned count) {
  const std::unique_ptr<omx::Graph> g = stackedGraph(stack, count); // outlives the view
  omx::NodeLinkDiagramComponent view;
  view.getGlMainWidget()->resize(ViewSize);
  view.setGraph(g.get());
  view.draw();
  for (auto _ : state)
    view.draw();
  reportDrawn(state, stack, view);
}

} // namespace

void registerStackedEdgesBenchmarks() {
  using benchmark::RegisterBenchmark;
  struct Case {
    const char* name;
    Stack stack;
    unsigned count;
  };
  const Case cases[] = {{"StackedEdges/Parallel/", Stack::Parallel, 20000},
                        {"StackedEdges/Parallel/", Stack::Parallel, 1000000},
                        {"StackedEdges/Loops/", Stack::Loops, 1000000},
                        {"LongLabel/", Stack::Label, 10000000}};
  for (const Case& c : cases) {
    const std::string base = c.name + std::to_string(c.count);
    // Each first picture builds its graph anew, outside the timing but not
    // outside the run: a few iterations are enough.
    RegisterBenchmark((base + "/first").c_str(), StackedFirst, c.stack, c.count)
        ->Iterations(c.count >= 1000000 ? 3 : 10)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark((base + "/redraw").c_str(), StackedRedraw, c.stack, c.count)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
}
