// Benchmarks on graphs of the shapes users bring (random geometric and
// Barabasi-Albert, 10k to 1M nodes, about twice as many edges), every element
// textured, in a 1280 x 800 view showing the whole graph ("fitted"), about
// 1 % of its elements ("zoomed"), or about 0.01 % of the scene around one node
// ("deep": elements far larger than the view), each beside a floor measured in
// the same run:
//   Frame/G/N/F      one metric step and one redraw, the animator's work per
//                    tick; floor: BaselineRedraw/G/N plus BaselineWrite/N
//   Redraw/G/N/F     one redraw on every core; Redraw/G/N/F/onethread the
//                    same on one thread, for the speed-up
//   BaselineRedraw/G/N  the frame buffer cleared, and every element's place
//                    read from plain arrays and tested against the view
//   Load/N           a GraphML file of N nodes and 2N edges read into a graph;
//                    floor: BaselineXmlScan/N, the same file read by
//                    QXmlStreamReader keeping nothing
//   InputLatency/G/N while the animation of the fitted 1M graph plays in a
//                    shown window, the time from posting an input event to the
//                    window until it is handled; floor: the same, paused
//   Redraw/G/N/fitted/painted  the fitted redraw with its thin lines painted
//                    one over another everywhere, as before they were added up
//                    where dense; writes both pictures into bench/pictures/
//   Redraw/RandomGeometric/N/F/opacity  the redraw with an opacity bound,
//                    every other element hidden and a few fading a step
//                    before each picture; beside Redraw/RandomGeometric/N/F
//   DenseLines/F/{painted,added}  one band of 1280 x 16 pixels crossed by
//                    thin lines that paint F fragments a pixel, painted one over
//                    another or added up and tone mapped: the switch's measure
// Figures per iteration; per_element divides by the graph's nodes plus edges.
// The redraws work on every core: they are timed on the wall clock, the time
// a user waits, not on the calling thread's processor time.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <ormel/Camera.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "render/CoverageCanvas.h"
#include "render/DensityPlan.h"
#include "render/GlGraphRenderer.h"
#include "render/PixelCanvas.h"
#include "render/RenderCache.h"

#include "GraphMLFile.h"
#include "GraphMLReader.h"
#include "NodesAndEdgesAnimatorConfigWidget.h"
#include "NodesAndEdgesAnimatorInteractor.h"
#include "RealGraph.h"
#include "StableRandom.h"

namespace {

using Kind = RealGraph::Kind;
using View = RealGraph::View;
using Clock = std::chrono::steady_clock;

const unsigned Sizes[] = {10000, 100000, 1000000};
const Kind Kinds[] = {Kind::RandomGeometric, Kind::BarabasiAlbert};
const QSize ViewSize(1280, 800);

void reportPerElement(benchmark::State& state, double elements) {
  state.counters["per_element"] = benchmark::Counter(
      elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["elements"] = elements;
}

// Draws twice before the timed iterations, and reports how long each took:
// the first picture of a graph builds what later ones reuse (the table of
// parallel edges, the order of the elements), and the second of a view that
// shows a small part of a drawing that stays put builds its index; once per
// graph and per layout, not per tick.
template <typename Draw>
void reportFirstDraw(benchmark::State& state, Draw&& draw) {
  for (const char* counter : {"first_draw_ms", "second_draw_ms"}) {
    const Clock::time_point start = Clock::now();
    draw();
    state.counters[counter] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
}

// The real node-link view of g at 1280 x 800, in the framing asked for,
// drawing with that many threads (below 1: every core). Not drawn yet: at a
// million elements a draw takes seconds, and the sheets, loaded once for
// the whole process, were loaded by an earlier case.
struct FramedView {
  FramedView(RealGraph& g, View framedAs, int threads) {
    widget = view.getGlMainWidget();
    widget->resize(ViewSize);
    widget->setDrawingThreads(threads);
    view.setGraph(g.graph());
    omx::Camera& camera = widget->getScene()->getCamera();
    const RealGraph::Framing& framing = g.framing(framedAs, camera, ViewSize);
    camera.setCenter(framing.centre);
    camera.setZoom(framing.zoom);
    share = framing.share;
  }
  bool ok() const { return widget->frameBuffer().size() == ViewSize; }

  omx::NodeLinkDiagramComponent view;
  omx::GlMainWidget* widget = nullptr; // owned by the view
  double share = 0.0;
};

// The animator component on a framed view, as the host has it: slider at 0
// (a step at every frame signal), metric speeds from "metric" on nodes and
// edges, paused until asked to play.
struct PlayingRig : FramedView {
  PlayingRig(RealGraph& g, View framedAs) : FramedView(g, framedAs, 0) {
    panel.speedSlider->setValue(0);
    panel.metricRadioButton->setChecked(true);
    panel.manuelRadioButton->setChecked(false);
    panel.useDiffCheckBox->setChecked(false);
    component.viewChanged(&view);
  }
  ~PlayingRig() { component.clear(); }
  void step() { component.nextFrame(++frame); }

  NodesAndEdgesAnimatorConfigWidget panel;
  NodesAndEdgesAnimatorInteractorComponent component{&panel};
  int frame = 0;
};

void Redraw(benchmark::State& state, Kind kind, unsigned nodes, View framedAs, int threads) {
  RealGraph& g = RealGraph::shared(kind, nodes);
  FramedView framed(g, framedAs, threads);
  reportFirstDraw(state, [&] { framed.view.draw(); });
  for (auto _ : state)
    framed.view.draw();
  if (!framed.ok())
    state.SkipWithError("the view did not draw at 1280 x 800");
  reportPerElement(state, g.elementCount());
  state.counters["in_view"] = framed.share;
  state.counters["graph_bytes_per_element"] = g.bytesPerElement();
}

// The view of g drawn as Redraw draws it, with an opacity bound: every
// other element hidden, and a few of the others fading a step before each
// picture, as a graph changing over time has them. Beside Redraw of the
// same view, what hiding and fading cost, and that a change of a few
// opacities rebuilds nothing that depends on where elements lie.
void RedrawOpacity(benchmark::State& state, Kind kind, unsigned nodes, View framedAs) {
  RealGraph& g = RealGraph::shared(kind, nodes);
  FramedView framed(g, framedAs, 0);
  omx::DoubleProperty opacity(g.graph());
  opacity.setAllNodeValue(1.0);
  opacity.setAllEdgeValue(1.0);
  std::vector<omx::node> fading;
  std::vector<omx::edge> fadingEdges;
  {
    unsigned k = 0;
    std::unique_ptr<omx::Iterator<omx::node>> it(g.graph()->getNodeIterator());
    while (it->hasNext()) {
      const omx::node n = it->next();
      if (k++ % 2 == 0)
        opacity.setNodeValue(n, 0.0);
      else if (fading.size() < 16)
        fading.push_back(n);
    }
    k = 0;
    std::unique_ptr<omx::Iterator<omx::edge>> edges(g.graph()->getEdgeIterator());
    while (edges->hasNext()) {
      const omx::edge e = edges->next();
      if (k++ % 2 == 0)
        opacity.setEdgeValue(e, 0.0);
      else if (fadingEdges.size() < 16)
        fadingEdges.push_back(e);
    }
  }
  omx::GlGraphInputData& data = *framed.widget->getScene()->getGlGraphComposite()->getInputData();
  data.setElementOpacity(&opacity);
  int step = 0;
  const auto fade = [&] {
    const double value = 0.1 + 0.1 * (++step % 9);
    for (omx::node n : fading)
      opacity.setNodeValue(n, value);
    for (omx::edge e : fadingEdges)
      opacity.setEdgeValue(e, value);
  };
  reportFirstDraw(state, [&] { framed.view.draw(); });
  for (auto _ : state) {
    fade();
    framed.view.draw();
  }
  data.setElementOpacity(nullptr);
  if (!framed.ok())
    state.SkipWithError("the view did not draw at 1280 x 800");
  reportPerElement(state, g.elementCount());
}

// The fitted view of g drawn as Redraw draws it, but with its thin lines
// painted one over another everywhere: the drawing before dense lines were
// added up, beside it in the same run. Both pictures are written into
// bench/pictures/ of the build folder, to be looked at.
void RedrawPainted(benchmark::State& state, Kind kind, unsigned nodes) {
  RealGraph& g = RealGraph::shared(kind, nodes);
  FramedView framed(g, View::Fitted, 0);
  const omx::GlScene& scene = *framed.widget->getScene();
  const omx::GlGraphInputData& data = *scene.getGlGraphComposite()->getInputData();
  const std::shared_ptr<omx::RenderCache> cache = omx::GlGraphRenderer::makeCache();
  cache->denseLines = omx::DensityPlan::Never;
  QImage painted(ViewSize, QImage::Format_ARGB32_Premultiplied);
  const auto draw = [&] {
    omx::GlGraphRenderer::render(data, scene.getCamera(), painted, QSizeF(ViewSize), 0, scene.backgroundColor(),
                                 cache.get());
  };
  reportFirstDraw(state, draw);
  for (auto _ : state)
    draw();
  framed.view.draw();
  const QString folder = QCoreApplication::applicationDirPath() + "/../bench/pictures";
  const QString base = QString("%1/%2_%3_fitted").arg(folder, QString::fromStdString(RealGraph::name(kind))).arg(nodes);
  if (!QDir().mkpath(folder) || !painted.save(base + "_painted.png") ||
      !framed.widget->frameBuffer().save(base + "_added.png"))
    state.SkipWithError("cannot write the pictures into bench/pictures");
  reportPerElement(state, g.elementCount());
}

// A band of 1280 x 16 pixels crossed by thin lines from well above it to
// well below, in every direction, black at a fifth of its alpha (a thin
// line's least), as many as paint perPixel fragments a pixel by the rule's
// own count; drawn one over another, as a sparse band draws them, or added
// up and tone mapped, as a dense band does, on one thread. Where the second
// becomes the faster is what the switch is measured by.
void DenseLines(benchmark::State& state, double perPixel, bool added) {
  const int width = 1280, rows = 16;
  std::vector<QLineF> lines;
  omx::RowFragments fragments;
  std::vector<double> byRow(rows, 0.0);
  double total = 0.0;
  for (std::uint64_t k = 0; total < perPixel * width * rows;) {
    const double ax = stableUnit(++k) * width, ay = -200.0 + stableUnit(++k) * 200.0;
    const double bx = stableUnit(++k) * width, by = rows + stableUnit(++k) * 200.0;
    const QPointF a(ax, ay), b(bx, by);
    lines.emplace_back(a, b);
    fragments.reset(rows);
    fragments.add(a, b);
    std::fill(byRow.begin(), byRow.end(), 0.0);
    fragments.addTo(byRow);
    for (double f : byRow)
      total += f;
  }
  QImage image(width, rows, QImage::Format_ARGB32_Premultiplied);
  omx::CoverageCanvas coverage;
  const std::uint32_t ink = qPremultiply(qRgba(0, 0, 0, 51));
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    const omx::PixelCanvas canvas = omx::PixelCanvas::of(painter, QRectF(image.rect()));
    if (added) {
      coverage.begin(canvas.limits(), lines.size());
      for (const QLineF& l : lines)
        coverage.line(l.x1(), l.y1(), l.x2(), l.y2(), ink);
      coverage.resolve(canvas);
    } else {
      for (const QLineF& l : lines)
        canvas.line(l.x1(), l.y1(), l.x2(), l.y2(), ink);
    }
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["fragments_per_pixel"] = total / (width * rows);
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(width * rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Frame(benchmark::State& state, Kind kind, unsigned nodes, View framedAs) {
  RealGraph& g = RealGraph::shared(kind, nodes);
  PlayingRig rig(g, framedAs);
  if (!rig.component.isMetricSpeed()) {
    state.SkipWithError("the metric speeds were not built");
    return;
  }
  reportFirstDraw(state, [&] { rig.step(); });
  int drawn = 0;
  QObject::connect(rig.widget, &omx::GlMainWidget::drawn, [&drawn] { ++drawn; });
  for (auto _ : state)
    rig.step();
  if (drawn != rig.frame - 2 || !rig.ok())
    state.SkipWithError("a step did not redraw at 1280 x 800");
  reportPerElement(state, g.elementCount());
  state.counters["in_view"] = rig.share;
}

// What any redraw must do at the least: clear the frame buffer, and look at
// every element's place once to tell whether it is in view; the places are
// in plain arrays, as a renderer of its own data would hold them.
void BaselineRedraw(benchmark::State& state, Kind kind, unsigned nodes) {
  RealGraph& g = RealGraph::shared(kind, nodes);
  omx::GlScene scene(g.graph()); // fitted on the graph, as a view is
  const QTransform toScreen = scene.getCamera().worldToScreen(ViewSize);
  const auto* layout =
      g.graph()->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  std::vector<float> xs(g.nodeCount()), ys(g.nodeCount());
  for (unsigned i = 0; i < g.nodeCount(); ++i) {
    const omx::Coord& c = layout->getNodeValue(omx::node(i));
    xs[i] = c.x;
    ys[i] = c.y;
  }
  std::vector<unsigned> ends(2u * g.edgeCount());
  for (unsigned i = 0; i < g.edgeCount(); ++i) {
    ends[2 * i] = g.graph()->source(omx::edge(i)).id;
    ends[2 * i + 1] = g.graph()->target(omx::edge(i)).id;
  }
  QImage buffer(ViewSize, QImage::Format_ARGB32_Premultiplied);
  const float s = static_cast<float>(toScreen.m11());
  const float dx = static_cast<float>(toScreen.dx()), dy = static_cast<float>(toScreen.dy());
  const float w = static_cast<float>(ViewSize.width()), h = static_cast<float>(ViewSize.height());
  for (auto _ : state) {
    buffer.fill(Qt::white);
    std::size_t in = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const float x = s * xs[i] + dx, y = s * ys[i] + dy;
      in += x >= 0.0f && x <= w && y >= 0.0f && y <= h;
    }
    for (std::size_t i = 0; i < ends.size(); i += 2) {
      const unsigned a = ends[i], b = ends[i + 1];
      const float x0 = s * xs[a] + dx, y0 = s * ys[a] + dy, x1 = s * xs[b] + dx, y1 = s * ys[b] + dy;
      in += std::max(x0, x1) >= 0.0f && std::min(x0, x1) <= w && std::max(y0, y1) >= 0.0f &&
            std::min(y0, y1) <= h;
    }
    benchmark::DoNotOptimize(in);
    benchmark::DoNotOptimize(buffer.constBits());
  }
  reportPerElement(state, g.elementCount());
}

void Load(benchmark::State& state, unsigned nodes) {
  const QString path = benchGraphMLFile(nodes);
  if (path.isEmpty()) {
    state.SkipWithError("cannot write the GraphML file");
    return;
  }
  unsigned read = 0;
  for (auto _ : state) {
    omx::viewer::GraphMLReader reader(path);
    std::unique_ptr<omx::Graph> g = reader.read();
    if (!g) {
      state.SkipWithError(qPrintable(reader.error()));
      return;
    }
    read = g->numberOfNodes() + g->numberOfEdges();
  }
  if (read != 3 * nodes)
    state.SkipWithError("the file did not read as written");
  reportPerElement(state, 3.0 * nodes);
  state.counters["file_bytes"] = static_cast<double>(QFileInfo(path).size());
}

// Reading a file of many <key> declarations (a few elements): each key
// finds the others of its name without a walk over every key.
void LoadKeys(benchmark::State& state, unsigned keys) {
  const QString path = benchGraphMLKeysFile(keys);
  if (path.isEmpty()) {
    state.SkipWithError("cannot write the GraphML file");
    return;
  }
  std::size_t properties = 0;
  for (auto _ : state) {
    omx::viewer::GraphMLReader reader(path);
    std::unique_ptr<omx::Graph> g = reader.read();
    if (!g) {
      state.SkipWithError(qPrintable(reader.error()));
      return;
    }
    std::unique_ptr<omx::Iterator<std::string>> names(g->getPropertyNames());
    properties = 0;
    while (names->hasNext()) {
      names->next();
      ++properties;
    }
  }
  // Every pair of keys makes one property, beside the drawing ones.
  if (properties < keys / 2)
    state.SkipWithError("the file did not read as written");
  state.counters["keys"] = keys;
  state.counters["ns_per_key"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["file_bytes"] = static_cast<double>(QFileInfo(path).size());
}

void BaselineXmlScan(benchmark::State& state, unsigned nodes) {
  const QString path = benchGraphMLFile(nodes);
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    state.SkipWithError("cannot read the GraphML file");
    return;
  }
  for (auto _ : state) {
    file.seek(0);
    QXmlStreamReader xml(&file);
    std::size_t tokens = 0;
    while (!xml.atEnd()) {
      xml.readNext();
      ++tokens;
    }
    if (xml.hasError())
      state.SkipWithError(qPrintable(xml.errorString()));
    benchmark::DoNotOptimize(tokens);
  }
  reportPerElement(state, 3.0 * nodes);
}

// Hands the time an input event reached the widget to the waiting loop, and
// keeps the event from anything else.
class InputProbe : public QObject {
public:
  explicit InputProbe(QObject* target) : target_(target) { target->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != target_ || event->type() != QEvent::KeyPress || !loop)
      return false;
    handledAt = Clock::now();
    loop->quit();
    return true;
  }

  QEventLoop* loop = nullptr;
  Clock::time_point handledAt;

private:
  QObject* target_;
};

// From another thread, at a moment drawn from the iteration's number within
// two ticks of the animation, an input event is posted to the shown view;
// the event loop runs until the widget gets it.
void InputLatency(benchmark::State& state, bool playing) {
  RealGraph& g = RealGraph::shared(Kind::RandomGeometric, 1000000);
  PlayingRig rig(g, View::Fitted);
  rig.widget->show();
  QCoreApplication::processEvents();
  int drawn = 0;
  QObject::connect(rig.widget, &omx::GlMainWidget::drawn, [&drawn] { ++drawn; });
  rig.panel.playButton->setChecked(playing);
  InputProbe probe(rig.widget);
  std::uint64_t k = 0;
  double worst = 0.0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    const std::chrono::microseconds delay(stableMix(++k) % 40000);
    QEventLoop loop;
    probe.loop = &loop;
    std::atomic<Clock::time_point::rep> postedAt{0};
    std::thread poster([&] {
      std::this_thread::sleep_for(delay);
      postedAt = Clock::now().time_since_epoch().count();
      QCoreApplication::postEvent(rig.widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
    });
    loop.exec();
    poster.join();
    probe.loop = nullptr;
    const double seconds =
        std::chrono::duration<double>(probe.handledAt.time_since_epoch() -
                                      Clock::duration(postedAt.load()))
            .count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  rig.panel.playButton->setChecked(false);
  if (playing && drawn == 0)
    state.SkipWithError("the animation did not play");
  state.counters["worst_ms"] = worst * 1e3;
  state.counters["ticks_per_second"] = drawn / elapsed;
}

} // namespace

// Cases of several seconds an iteration run fewer repetitions than the
// others, so that the whole benchmark stays within minutes: the long,
// textured edges of the Barabasi-Albert drawings at a million nodes, one
// thread at a million, and GraphML files of a million nodes.
void limitRepetitions(benchmark::internal::Benchmark* b, int repetitions) {
  b->Repetitions(repetitions);
}

void registerRealGraphBenchmarks() {
  using benchmark::RegisterBenchmark;
  const auto name = [](const std::string& base, Kind kind, unsigned nodes, View framedAs) {
    return base + "/" + RealGraph::name(kind) + "/" + std::to_string(nodes) + "/" + RealGraph::name(framedAs);
  };
  const auto slowDrawing = [](Kind kind, unsigned nodes, View framedAs) {
    return kind == Kind::BarabasiAlbert && nodes == 1000000 && framedAs == View::Fitted;
  };
  const View framings[] = {View::Fitted, View::Zoomed};
  for (Kind kind : Kinds)
    for (unsigned n : Sizes)
      for (View framedAs : framings) {
        auto* b = RegisterBenchmark(name("Frame", kind, n, framedAs).c_str(), Frame, kind, n, framedAs)
                      ->UseRealTime()
                      ->Unit(benchmark::kMillisecond);
        if (slowDrawing(kind, n, framedAs))
          limitRepetitions(b, 1);
      }
  for (Kind kind : Kinds)
    for (unsigned n : Sizes)
      for (View framedAs : framings) {
        auto* b = RegisterBenchmark(name("Redraw", kind, n, framedAs).c_str(), Redraw, kind, n, framedAs, 0)
                      ->UseRealTime()
                      ->Unit(benchmark::kMillisecond);
        if (slowDrawing(kind, n, framedAs))
          limitRepetitions(b, 1);
      }
  for (unsigned n : Sizes)
    for (View framedAs : framings)
      RegisterBenchmark((name("Redraw", Kind::RandomGeometric, n, framedAs) + "/opacity").c_str(), RedrawOpacity,
                        Kind::RandomGeometric, n, framedAs)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
  // Deep in: a few elements, each far larger than the view, on a small
  // graph and on the largest.
  const std::pair<Kind, unsigned> deepViews[] = {{Kind::RandomGeometric, 2000u}, {Kind::BarabasiAlbert, 1000000u}};
  for (const auto& deep : deepViews)
    RegisterBenchmark(name("Redraw", deep.first, deep.second, View::Deep).c_str(), Redraw, deep.first, deep.second,
                      View::Deep, 0)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  for (unsigned n : Sizes) {
    auto* b = RegisterBenchmark((name("Redraw", Kind::BarabasiAlbert, n, View::Fitted) + "/painted").c_str(), RedrawPainted,
                                Kind::BarabasiAlbert, n)
                  ->Unit(benchmark::kMillisecond)
                  ->UseRealTime();
    if (slowDrawing(Kind::BarabasiAlbert, n, View::Fitted))
      limitRepetitions(b, 1);
  }
  for (double perPixel : {0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 8.0, 32.0})
    for (bool added : {false, true})
      RegisterBenchmark(("DenseLines/" + QString::number(perPixel).toStdString() + (added ? "/added" : "/painted")).c_str(),
                        DenseLines, perPixel, added)
          ->Unit(benchmark::kMicrosecond);
  // On one thread, the Barabasi-Albert drawing of a million nodes takes
  // minutes: left out.
  for (Kind kind : Kinds)
    for (unsigned n : Sizes)
      for (View framedAs : framings) {
        if (slowDrawing(kind, n, framedAs))
          continue;
        auto* b = RegisterBenchmark((name("Redraw", kind, n, framedAs) + "/onethread").c_str(), Redraw, kind,
                                    n, framedAs, 1)
                      ->UseRealTime()
                      ->Unit(benchmark::kMillisecond);
        if (n == 1000000 || (kind == Kind::BarabasiAlbert && n == 100000 && framedAs == View::Fitted))
          limitRepetitions(b, 1);
      }
  for (Kind kind : Kinds)
    for (unsigned n : Sizes)
      RegisterBenchmark((std::string("BaselineRedraw/") + RealGraph::name(kind) + "/" + std::to_string(n)).c_str(),
                        BaselineRedraw, kind, n)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
  for (unsigned n : Sizes) {
    auto* load = RegisterBenchmark(("Load/" + std::to_string(n)).c_str(), Load, n)->Unit(benchmark::kMillisecond);
    auto* scan = RegisterBenchmark(("BaselineXmlScan/" + std::to_string(n)).c_str(), BaselineXmlScan, n)
                     ->Unit(benchmark::kMillisecond);
    if (n == 1000000) {
      limitRepetitions(load, 1);
      limitRepetitions(scan, 1);
    }
  }
  RegisterBenchmark("LoadKeys/100000", LoadKeys, 100000u)->Unit(benchmark::kMillisecond);
  // Each sample waits for the tick under way, seconds long at a million
  // elements for now: a dozen samples in one repetition.
  RegisterBenchmark("InputLatency/RandomGeometric/1000000", InputLatency, true)
      ->UseManualTime()
      ->Iterations(12)
      ->Repetitions(1)
      ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("InputLatency/RandomGeometric/1000000/paused", InputLatency, false)
      ->UseManualTime()
      ->Iterations(12)
      ->Repetitions(1)
      ->Unit(benchmark::kMillisecond);
}
