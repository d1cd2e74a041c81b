// The GPU renderer on the graphs of RealGraphBench (random geometric and
// Barabasi-Albert, 10k to 1M nodes, every element textured), in the same
// 1280 x 800 views, fitted or zoomed in on about 1 % of the elements:
//   GpuFrame/G/N/F   one tick: every element's frame value stepped, the
//                    picture drawn into an off-screen framebuffer and waited
//                    for (glFinish); wall clock
//   GpuFrame/RandomGeometric/N/F/opacity  the same with an opacity bound:
//                    every other element hidden, and a few of the others
//                    fading a step each tick
// Counters, of one picture: vertices, fragments (pixels covered, once per
// element over them), upload_bytes (the frames and the list of elements in
// view sent that tick; opacity_bytes apart), static_bytes (the values and sheets sent once) and
// drawn_elements. Needs an OpenGL 3.3 context: run under a display, for
// example `QT_QPA_PLATFORM=xcb xvfb-run -a build/bin/ormel-bench
// --benchmark_filter=GpuFrame`; elsewhere each case is skipped with the reason.

#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <ormel/Camera.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlScene.h>
#include <ormel/GpuRenderer.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>

#include "RealGraph.h"

namespace {

using Kind = RealGraph::Kind;

const unsigned Sizes[] = {10000, 100000, 1000000};
const Kind Kinds[] = {Kind::RandomGeometric, Kind::BarabasiAlbert};
const QSize ViewSize(1280, 800);

// A context, surface and framebuffer of the view's size, current while it
// lives.
struct GlTarget {
  bool make(QString* why) {
    context.setFormat(omx::GpuRenderer::requiredFormat());
    if (!context.create()) {
      *why = "no OpenGL 3.3 context can be made on the platform " + QGuiApplication::platformName();
      return false;
    }
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) {
      *why = "the OpenGL context cannot be made current";
      return false;
    }
    fbo = std::make_unique<QOpenGLFramebufferObject>(ViewSize);
    fbo->bind();
    return true;
  }
  ~GlTarget() {
    if (QOpenGLContext::currentContext() == &context) {
      fbo.reset();
      context.doneCurrent();
    }
  }
  QOpenGLContext context;
  QOffscreenSurface surface;
  std::unique_ptr<QOpenGLFramebufferObject> fbo;
};

void GpuFrame(benchmark::State& state, Kind kind, unsigned nodes, bool zoomedIn, bool faded) {
  GlTarget target;
  QString why;
  if (!target.make(&why)) {
    state.SkipWithError(why.toStdString().c_str());
    return;
  }
  RealGraph& g = RealGraph::shared(kind, nodes);
  omx::GlScene scene(g.graph());
  omx::Camera& camera = scene.getCamera();
  const RealGraph::Framing& framing = g.framing(zoomedIn ? RealGraph::View::Zoomed : RealGraph::View::Fitted, camera, ViewSize);
  camera.setCenter(framing.centre);
  camera.setZoom(framing.zoom);
  auto* frame = g.graph()->getProperty<omx::IntegerProperty>("viewAnimationFrame");
  if (!frame) {
    state.SkipWithError("the graph has no animation frames");
    return;
  }

  // Every other element hidden; 16 nodes and 16 edges of the others fade
  // a step each tick.
  omx::DoubleProperty opacity(g.graph());
  std::vector<omx::node> fadingNodes;
  std::vector<omx::edge> fadingEdges;
  if (faded) {
    opacity.setAllNodeValue(1.0);
    opacity.setAllEdgeValue(1.0);
    unsigned k = 0;
    std::unique_ptr<omx::Iterator<omx::node>> ns(g.graph()->getNodeIterator());
    while (ns->hasNext()) {
      const omx::node n = ns->next();
      if (k++ % 2 == 0)
        opacity.setNodeValue(n, 0.0);
      else if (fadingNodes.size() < 16)
        fadingNodes.push_back(n);
    }
    k = 0;
    std::unique_ptr<omx::Iterator<omx::edge>> es(g.graph()->getEdgeIterator());
    while (es->hasNext()) {
      const omx::edge e = es->next();
      if (k++ % 2 == 0)
        opacity.setEdgeValue(e, 0.0);
      else if (fadingEdges.size() < 16)
        fadingEdges.push_back(e);
    }
    scene.getGlGraphComposite()->getInputData()->setElementOpacity(&opacity);
  }
  omx::GpuRenderer renderer;
  if (!renderer.initialize(&why)) {
    state.SkipWithError(why.toStdString().c_str());
    return;
  }
  QOpenGLFunctions* gl = target.context.functions();
  // The first picture sends the static values, and the second builds the
  // spatial index that a zoomed view is culled with; the third counts.
  renderer.render(scene, ViewSize);
  const std::size_t staticBytes = renderer.lastStats().staticBytes;
  renderer.render(scene, ViewSize);
  renderer.setCountFragments(true);
  renderer.render(scene, ViewSize);
  const omx::GpuRenderer::Stats counted = renderer.lastStats();
  renderer.setCountFragments(false);

  int tick = 0;
  QString error;
  for (auto _ : state) {
    ++tick;
    frame->setAllNodeValue(-tick);
    frame->setAllEdgeValue(-tick);
    if (faded) {
      const double value = 0.1 + 0.1 * (tick % 9);
      for (omx::node n : fadingNodes)
        opacity.setNodeValue(n, value);
      for (omx::edge e : fadingEdges)
        opacity.setEdgeValue(e, value);
    }
    if (!renderer.render(scene, ViewSize, &error)) {
      state.SkipWithError(error.toStdString().c_str());
      break;
    }
    gl->glFinish();
  }
  const omx::GpuRenderer::Stats& last = renderer.lastStats();
  state.counters["vertices"] = double(counted.vertices);
  state.counters["fragments"] = double(counted.fragments);
  state.counters["upload_bytes"] = double(last.frameBytes + last.listBytes);
  state.counters["static_bytes"] = double(staticBytes);
  state.counters["opacity_bytes"] = double(last.opacityBytes);
  state.counters["drawn_elements"] = double(last.nodes + last.edges);
  state.counters["in_view"] = framing.share;
  state.counters["per_element"] =
      benchmark::Counter(double(g.elementCount()), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
  renderer.release();
}

} // namespace

void registerGpuFrameBenchmarks() {
  for (Kind kind : Kinds)
    for (unsigned n : Sizes)
      for (bool zoomedIn : {false, true}) {
        const std::string name = std::string("GpuFrame/") + RealGraph::name(kind) + "/" + std::to_string(n) + "/" +
                                 (zoomedIn ? "zoomed" : "fitted");
        benchmark::RegisterBenchmark(name.c_str(), GpuFrame, kind, n, zoomedIn, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (kind == Kind::RandomGeometric)
          benchmark::RegisterBenchmark((name + "/opacity").c_str(), GpuFrame, kind, n, zoomedIn, true)
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime();
      }
}
