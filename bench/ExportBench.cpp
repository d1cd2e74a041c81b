// Benchmarks of the animation export: frames exported a second, each frame
// one moment of the animation drawn into a 960 x 720 picture and encoded,
// for the viewer's sample graph and for a lattice of 100k elements, in each
// format. Every iteration exports 25 frames (one second) into a temporary folder.

#include <memory>
#include <string>

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ormel/GlMainWidget.h>
#include <ormel/Graph.h>
#include <ormel/Interactor.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLister.h>

#include "AnimationExporter.h"
#include "AnimatorPanel.h"
#include "BenchGraph.h"
#include "SampleGraph.h"

namespace {

constexpr int FramesPerIteration = 25;

// A view of a graph with the animator on it, as the viewer's window has them.
class ExportRig {
public:
  explicit ExportRig(omx::Graph* graph) {
    view_.setGraph(graph);
    view_.getGlMainWidget()->resize(960, 720);
    animator_.reset(dynamic_cast<omx::Interactor*>(
        omx::PluginLister::getPluginObject(omx::viewer::AnimatorPanel::PluginName)));
    if (!animator_)
      return;
    animator_->construct();
    panel_.reset(animator_->configurationWidget());
    animator_->setView(&view_);
  }
  ~ExportRig() {
    if (animator_) {
      animator_->uninstall();
      animator_->setView(nullptr);
    }
    animator_.reset();
    panel_.reset();
  }
  omx::NodeLinkDiagramComponent* view() { return &view_; }
  omx::Interactor* animator() const { return animator_.get(); }

private:
  omx::NodeLinkDiagramComponent view_;
  std::unique_ptr<omx::Interactor> animator_;
  std::unique_ptr<QWidget> panel_;
};

void exportFrames(benchmark::State& state, omx::Graph* graph, const QString& extension) {
  ExportRig rig(graph);
  if (!rig.animator()) {
    state.SkipWithError("the animator plug-in is not registered");
    return;
  }
  QTemporaryDir dir;
  omx::viewer::AnimationExporter exporter(rig.view(), rig.animator());
  exporter.setFps(omx::viewer::AnimationExporter::DefaultFps);
  exporter.setSeconds(static_cast<double>(FramesPerIteration) / exporter.fps());
  for (auto _ : state) {
    QString error;
    if (!exporter.exportTo(QDir(dir.path()).filePath("bench." + extension), nullptr, &error)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(FramesPerIteration, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["elements"] = graph->numberOfNodes() + graph->numberOfEdges();
}

} // namespace

void registerExportBenchmarks() {
  static std::unique_ptr<omx::Graph> sample = omx::viewer::SampleGraph::create();
  const unsigned sampleElements = sample->numberOfNodes() + sample->numberOfEdges();
  for (const char* extension : {"mp4", "webm", "gif", "png"}) {
    const std::string name = std::string("Export/") + extension + "/" + std::to_string(sampleElements);
    benchmark::RegisterBenchmark(name.c_str(), [extension](benchmark::State& state) {
      exportFrames(state, sample.get(), extension);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  // 33334 nodes and twice as many edges: 100002 elements.
  for (const char* extension : {"mp4", "png"}) {
    const std::string name = std::string("Export/") + extension + "/100002";
    benchmark::RegisterBenchmark(name.c_str(), [extension](benchmark::State& state) {
      BenchGraph& g = BenchGraph::shared(33334);
      g.makeDrawable();
      exportFrames(state, g.graph(), extension);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
  }
}
