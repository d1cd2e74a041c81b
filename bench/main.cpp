// The benchmark program: a widget application on the off-screen platform
// (the view and the panel are widgets) that runs the registered cases with
// Google Benchmark's usual command line.

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

void registerAnimationBenchmarks();
void registerExportBenchmarks();
void registerRealGraphBenchmarks();
void registerGpuFrameBenchmarks();
void registerStackedEdgesBenchmarks();
void registerSizingBenchmarks();
void registerViewerMemoryBenchmarks();
void registerTextFormatBenchmarks();
void registerGexfBenchmarks();
void registerTableLoadBenchmarks();
void registerTimeBenchmarks();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  registerAnimationBenchmarks();
  registerExportBenchmarks();
  registerRealGraphBenchmarks();
  registerGpuFrameBenchmarks();
  registerStackedEdgesBenchmarks();
  registerSizingBenchmarks();
  registerViewerMemoryBenchmarks();
  registerTextFormatBenchmarks();
  registerGexfBenchmarks();
  registerTableLoadBenchmarks();
  registerTimeBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
