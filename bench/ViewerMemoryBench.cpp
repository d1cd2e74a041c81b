// The memory of the viewer holding a big textured graph, measured on the real
// program as a user runs it:
//   ViewerMemory/N         ormel-viewer, a separate process, on the GraphML
//                          file of N nodes and 2N edges (positions and a
//                          double "weight"), every node and every edge given
//                          an animated sprite sheet by --node-texture and
//                          --edge-texture, playing (--record of a few frames)
//   ViewerMemory/N/metric  the same at metric speed (--metric weight), where
//                          the animator keeps speeds per element
// The process's resident memory (VmRSS of /proc/PID/status) is sampled while
// it runs. Counters, in bytes per element (nodes plus edges):
//   rss_per_element   the highest resident figure once the view has drawn
//                     SteadyAfterFrames frames: what holding and playing the
//                     graph costs
//   peak_per_element  the process's high-water mark (VmHWM), loading included
//   graph_per_element what the graph itself holds as the viewer sets it up
//                     (read, sized, textured), measured in this process as
//                     the heap bytes in use before and after;
//                     texture_per_element the textures' part of it
// and rss_MB, peak_MB, the same in MiB for the whole process.

#include <malloc.h>

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <ormel/Graph.h>

#include "ConsoleLayout.h"
#include "GraphMLFile.h"
#include "GraphOpener.h"
#include "TextureAssignment.h"
#include "TextureLibrary.h"

namespace {

const char* const NodeSheet = "node_pulse_blue_h10";
const char* const EdgeSheet = "edge_arrows_purple_v8";
constexpr int RecordedFrames = 8;
constexpr int SteadyAfterFrames = 3;
constexpr int SampleMs = 20;
constexpr qint64 TimeoutMs = 15 * 60 * 1000;

// A field of /proc/PID/status, in bytes; -1 when it cannot be read (the
// process is gone).
double statusBytes(qint64 pid, const QByteArray& field) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return -1.0;
  const QByteArray prefix = field + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix))
      return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() * 1024.0;
  return -1.0;
}

double heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// What the viewer's start does to the graph before it shows it: open the
// file as the command line does (read it, size the drawing, as the file has
// no sizes), give every node and edge its sheet. Heap bytes that the graph holds then, all and the textures'.
struct GraphShare {
  double total = 0.0;
  double textures = 0.0;
  QString error;
};

GraphShare measureGraph(const QString& path) {
  GraphShare share;
  const double before = heapInUse();
  omx::viewer::GraphOpener opener(&omx::viewer::ConsoleLayout::run);
  if (opener.open(path) != omx::viewer::GraphOpener::Result::Opened) {
    share.error = opener.error();
    return share;
  }
  const std::unique_ptr<omx::Graph> graph = opener.takeGraph();
  const double untextured = heapInUse();
  using Elements = omx::viewer::TextureAssignment::Elements;
  const omx::viewer::TextureLibrary library(omx::viewer::TextureLibrary::defaultFolder());
  for (const auto& [sheet, elements] : {std::make_pair(NodeSheet, Elements::Nodes),
                                        std::make_pair(EdgeSheet, Elements::Edges)}) {
    QString error;
    const QString file = library.resolve(sheet, &error);
    omx::viewer::TextureAssignment assignment(elements, {file.toStdString()});
    if (file.isEmpty() || !assignment.apply(graph.get(), &error)) {
      share.error = error;
      return share;
    }
  }
  const double after = heapInUse();
  share.total = after - before;
  share.textures = after - untextured;
  return share;
}

void ViewerMemory(benchmark::State& state, unsigned nodes, bool metric) {
  const QString file = benchGraphMLFile(nodes);
  const QString viewer = QCoreApplication::applicationDirPath() + "/ormel-viewer";
  if (file.isEmpty() || !QFileInfo(viewer).isExecutable()) {
    state.SkipWithError("cannot write the GraphML file, or there is no ormel-viewer beside this program");
    return;
  }
  const double elements = 3.0 * nodes;
  double steady = 0.0, peak = 0.0;
  for (auto _ : state) {
    QTemporaryDir frames;
    QStringList arguments{"--node-texture", NodeSheet, "--edge-texture", EdgeSheet, "--record",
                          frames.path(), "--frames", QString::number(RecordedFrames)};
    if (metric)
      arguments << "--metric"
                << "weight";
    arguments << file;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(viewer, arguments);
    if (!process.waitForStarted()) {
      state.SkipWithError("ormel-viewer did not start");
      return;
    }
    const qint64 pid = process.processId();
    const QString steadyFrame =
        QDir(frames.path()).filePath(QString("frame-%1.png").arg(SteadyAfterFrames - 1, 4, 10, QChar('0')));
    QElapsedTimer clock;
    clock.start();
    steady = 0.0;
    while (!process.waitForFinished(SampleMs) && clock.elapsed() < TimeoutMs) {
      const double rss = statusBytes(pid, "VmRSS");
      const double hwm = statusBytes(pid, "VmHWM");
      if (hwm > 0.0)
        peak = hwm;
      if (rss > steady && QFileInfo::exists(steadyFrame))
        steady = rss;
    }
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
      state.SkipWithError("ormel-viewer did not finish its recording in time");
      return;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      state.SkipWithError(qPrintable("ormel-viewer failed: " + QString::fromLocal8Bit(process.readAll())));
      return;
    }
    if (steady == 0.0) {
      state.SkipWithError("no sample was taken after the first frames");
      return;
    }
  }
  const GraphShare graph = measureGraph(file);
  if (!graph.error.isEmpty()) {
    state.SkipWithError(qPrintable(graph.error));
    return;
  }
  state.counters["rss_per_element"] = steady / elements;
  state.counters["peak_per_element"] = peak / elements;
  state.counters["graph_per_element"] = graph.total / elements;
  state.counters["texture_per_element"] = graph.textures / elements;
  state.counters["rss_MB"] = steady / (1024.0 * 1024.0);
  state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
  state.counters["elements"] = elements;
}

} // namespace

// One viewer run of a million nodes takes most of a minute: one iteration, once.
void registerViewerMemoryBenchmarks() {
  for (bool metric : {false, true}) {
    const std::string name = std::string("ViewerMemory/1000000") + (metric ? "/metric" : "");
    benchmark::RegisterBenchmark(name.c_str(), ViewerMemory, 1000000u, metric)
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kSecond);
  }
}
