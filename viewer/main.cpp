#include <cstdio>
#include <memory>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include "AnimatorPanel.h"
#include "DrawingSizes.h"
#include "ExportCommand.h"
#include "FrameRecorder.h"
#include "GraphLayout.h"
#include "GraphMLReader.h"
#include "HeadlessPlatform.h"
#include "GraphMLWriter.h"
#include "MainWindow.h"
#include "PartFiles.h"
#include "PluginFolder.h"
#include "SampleGraph.h"
#include "TextureAssignment.h"
#include "TextureLibrary.h"
#include "ViewerOptions.h"

#include <ormel/GlMainWidget.h>
#include <ormel/Graph.h>
#include <ormel/Interactor.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/Plugin.h>

namespace {

// How long a recording may go without a new frame before it gives up.
constexpr int RecordStallMs = 15000;

// Also what --version prints and where the settings (recent files) are kept.
void setApplicationIdentity() {
  QCoreApplication::setOrganizationName("Ormel");
  QCoreApplication::setApplicationName("ormel-viewer");
  QCoreApplication::setApplicationVersion(omx::ORMEL_RELEASE);
}

void printError(const QString& message) {
  std::fprintf(stderr, "ormel-viewer: %s\n", qPrintable(message));
}

// Lays out a graph read without positions, telling on stderr how far it is
// when that takes a while.
void layOut(omx::Graph* graph, const QString& name) {
  QElapsedTimer clock;
  clock.start();
  int told = 0;
  omx::viewer::GraphLayout::apply(graph, [&](double done) {
    const int tenth = static_cast<int>(done * 10);
    if (clock.elapsed() > 1000 && tenth > told) {
      told = tenth;
      std::fprintf(stderr, "ormel-viewer: laying out %s: %d %%\n", qPrintable(name), 10 * tenth);
    }
    return true;
  });
}

} // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Blocks of 128 KiB and more (a property's values, the arrays that sizing
  // a drawing or building metric speeds uses for a moment) are mapped on
  // their own and go back to the system when freed. glibc would otherwise
  // raise that bound as big blocks are freed, up to 32 MiB, after which such
  // blocks come from the heap and their memory stays with the process once
  // freed: tens of megabytes for a graph of a million nodes.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  // A save or an export stopped by Ctrl+C, kill or a closed terminal
  // leaves none of its part files behind.
  omx::viewer::PartFiles::removeOnStoppingSignals();
  using omx::viewer::ViewerOptions;
  ViewerOptions options;
  {
    // The command line first, with no window system: --help, --version and a
    // bad command line are answered where there is no display too.
    QCoreApplication parsing(argc, argv);
    setApplicationIdentity();
    switch (options.parse(QCoreApplication::arguments())) {
    case ViewerOptions::Outcome::Answered:
      std::printf("%s\n", qPrintable(options.message()));
      return 0;
    case ViewerOptions::Outcome::Invalid:
      std::fprintf(stderr, "ormel-viewer: %s\nTry 'ormel-viewer --help'.\n",
                   qPrintable(options.message()));
      return 2;
    case ViewerOptions::Outcome::Run:
      break;
    }
  }
  // Without a display the viewer draws off-screen; said when nothing it draws would be kept.
  if (omx::viewer::HeadlessPlatform::chooseWhenNoDisplay() && options.screenshotPath().isEmpty() &&
      options.recordDirectory().isEmpty() && options.exportPath().isEmpty())
    printError("no display (neither DISPLAY nor WAYLAND_DISPLAY is set): drawing off-screen, where "
               "nothing shows; --screenshot FILE, --record DIR or --export FILE write what it "
               "draws");
  QApplication app(argc, argv);
  setApplicationIdentity();

  QStringList messages;
  std::unique_ptr<omx::Graph> graph;
  QString graphName = "sample";
  QString savePath; // where File > Save writes; empty: Save asks
  omx::viewer::GraphMLSchema schema; // what the reader kept of the file, for saving
  if (options.graphFile().isEmpty()) {
    graph = omx::viewer::SampleGraph::create();
  } else {
    omx::viewer::GraphMLReader reader(options.graphFile());
    graph = reader.read();
    if (!graph) {
      printError(reader.error());
      return 1;
    }
    messages += reader.notes();
    schema = reader.schema();
    graphName = QFileInfo(options.graphFile()).fileName();
    // Save writes plain GraphML: a compressed file is saved elsewhere, with Save As.
    if (!reader.compressedRead())
      savePath = options.graphFile();
    if (!reader.positionsRead())
      layOut(graph.get(), graphName);
    if (!reader.sizesRead())
      omx::viewer::DrawingSizes::apply(graph.get());
  }

  // Textures given on the command line go on before anything shows or saves the graph.
  using Elements = omx::viewer::TextureAssignment::Elements;
  const std::pair<const char*, Elements> textureOptions[] = {{"node-texture", Elements::Nodes},
                                                            {"edge-texture", Elements::Edges}};
  for (const auto& [option, elements] : textureOptions) {
    const QString& text = elements == Elements::Nodes ? options.nodeTexture() : options.edgeTexture();
    if (text.isEmpty())
      continue;
    QString error;
    const QString path =
        omx::viewer::TextureLibrary(omx::viewer::TextureLibrary::defaultFolder()).resolve(text, &error);
    omx::viewer::TextureAssignment assignment(elements, {path.toStdString()});
    if (path.isEmpty() || !assignment.apply(graph.get(), &error)) {
      printError(QString("--%1: %2").arg(option, error));
      return 1;
    }
  }

  // Options that change the graph come before this point: --save writes it
  // as they leave it, and the viewer exits.
  if (!options.saveFile().isEmpty()) {
    for (const QString& message : messages)
      printError(message);
    omx::viewer::GraphMLWriter writer(graph.get(), &schema);
    if (!writer.write(options.saveFile())) {
      printError(writer.error());
      return 1;
    }
    std::printf("Saved to %s\n", qPrintable(QFileInfo(options.saveFile()).absoluteFilePath()));
    return 0;
  }

  const QStringList pluginFolders =
      QStringList{omx::viewer::PluginFolder::locate(options.pluginDirectory(),
                                                    QApplication::applicationDirPath(),
                                                    ORMEL_VIEWER_INSTALLED_PLUGINS)} +
      options.extraPluginDirectories();
  for (const QString& folder : pluginFolders) {
    const unsigned loaded = omx::viewer::PluginFolder::load(folder, &messages);
    std::printf("Loaded %u plug-in %s from %s\n", loaded, loaded == 1 ? "library" : "libraries",
                qPrintable(folder));
  }

  omx::viewer::MainWindow window;
  window.setPluginFolders(pluginFolders);
  window.setGraph(std::move(graph), graphName, std::move(schema));
  window.setFilePath(savePath);
  window.reportProblems(messages);
  window.addInteractors();
  for (const QString& message : window.problems())
    printError(message);

  omx::Interactor* active = window.activeInteractor();
  omx::viewer::AnimatorPanel panel(active && active->name() == omx::viewer::AnimatorPanel::PluginName
                                       ? active->configurationWidget()
                                       : nullptr);
  const QString missingAnimator =
      QString("the animator plug-in (%1) is not loaded").arg(omx::viewer::AnimatorPanel::PluginName);
  if (!options.metric().isEmpty()) {
    QString error;
    if (!panel.isValid()) {
      printError(QString("--metric: %1").arg(missingAnimator));
      return 1;
    }
    if (!panel.chooseMetric(options.metric(), &error)) {
      printError(QString("--metric %1: %2").arg(options.metric(), error));
      return 1;
    }
  }

  window.resize(options.windowSize());
  window.show();
  // Let the window lay itself out and settle at its size before any picture.
  QApplication::processEvents();

  if (!options.exportPath().isEmpty())
    return omx::viewer::ExportCommand::run(window, options);

  std::unique_ptr<omx::viewer::FrameRecorder> recorder;
  QTimer stallGuard;
  if (!options.recordDirectory().isEmpty()) {
    if (!panel.isValid()) {
      printError(QString("--record: %1, so nothing would move").arg(missingAnimator));
      return 1;
    }
    recorder = std::make_unique<omx::viewer::FrameRecorder>(
        window.view()->getGlMainWidget(), options.recordDirectory(), options.recordFrames());
    QString error;
    if (!recorder->start(&error)) {
      printError(error);
      return 1;
    }
    omx::viewer::FrameRecorder* frames = recorder.get();
    QObject::connect(frames, &omx::viewer::FrameRecorder::finished, [frames, &options, &panel] {
      std::printf("Wrote %d frames to %s (frame-0000.png to %s)\n", frames->written(),
                  qPrintable(QFileInfo(options.recordDirectory()).absoluteFilePath()),
                  qPrintable(QFileInfo(frames->framePath(frames->written() - 1)).fileName()));
      std::printf("Redraw rate read-out: %s fps\n", qPrintable(panel.rateText()));
      QApplication::exit(0);
    });
    QObject::connect(frames, &omx::viewer::FrameRecorder::failed, [](const QString& message) {
      printError(message);
      QApplication::exit(1);
    });
    QObject::connect(&stallGuard, &QTimer::timeout, [frames, &options, lastCount = -1]() mutable {
      if (frames->written() == lastCount) {
        printError(QString("no new frame for %1 s; %2 of %3 written")
                       .arg(RecordStallMs / 1000)
                       .arg(frames->written())
                       .arg(options.recordFrames()));
        QApplication::exit(1);
      }
      lastCount = frames->written();
    });
    stallGuard.start(RecordStallMs);
  }

  if (options.play()) {
    if (panel.isValid())
      panel.pressPlay();
    else
      printError(QString("--play: %1; nothing to play").arg(missingAnimator));
  }

  if (!options.screenshotPath().isEmpty()) {
    QTimer::singleShot(options.screenshotDelay(), &window, [&] {
      QString error;
      if (!window.saveScreenshot(options.screenshotPath(), &error)) {
        printError(error);
        QApplication::exit(1);
        return;
      }
      std::printf("Screenshot written to %s\n",
                  qPrintable(QFileInfo(options.screenshotPath()).absoluteFilePath()));
      if (panel.isValid())
        std::printf("Redraw rate read-out: %s fps\n", qPrintable(panel.rateText()));
      QApplication::exit(0);
    });
  }
  return QApplication::exec();
}
