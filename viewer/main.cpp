#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QApplication>
#include <QFileInfo>
#include <QSignalBlocker>

#include "AnimatorPanel.h"
#include "Console.h"
#include "ConsoleLayout.h"
#include "ExportCommand.h"
#include "GraphOpener.h"
#include "GraphSaver.h"
#include "TableImport.h"
#include "HeadlessPlatform.h"
#include "MainWindow.h"
#include "PartFiles.h"
#include "PluginFolder.h"
#include "RecordCommand.h"
#include "SampleGraph.h"
#include "ScreenshotCommand.h"
#include "TextureAssignment.h"
#include "TextureLibrary.h"
#include "TimeBar.h"
#include "TimeRequest.h"
#include "Timeline.h"
#include "ViewDock.h"
#include "ViewerOptions.h"

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/Iterator.h>
#include <ormel/Interactor.h>
#include <ormel/Plugin.h>

namespace {

using omx::viewer::Console;
using omx::viewer::ViewerOptions;

// Also what --version prints and where the settings (recent files) are kept.
void setApplicationIdentity() {
  QCoreApplication::setOrganizationName("Ormel");
  QCoreApplication::setApplicationName("ormel-viewer");
  QCoreApplication::setApplicationVersion(omx::ORMEL_RELEASE);
}

// The command line first, with no window system: --help, --version and a bad
// command line are answered where there is no display too. The exit code when
// the viewer is to stop there.
std::optional<int> parseCommandLine(int argc, char** argv, ViewerOptions* options) {
  QCoreApplication parsing(argc, argv);
  setApplicationIdentity();
  switch (options->parse(QCoreApplication::arguments())) {
  case ViewerOptions::Outcome::Answered:
    std::printf("%s\n", qPrintable(options->message()));
    return 0;
  case ViewerOptions::Outcome::Invalid:
    std::fprintf(stderr, "ormel-viewer: %s\nTry 'ormel-viewer --help'.\n",
                 qPrintable(options->message()));
    return 2;
  case ViewerOptions::Outcome::Run:
    break;
  }
  return std::nullopt;
}

// Without a display the viewer draws off-screen; said when nothing it draws would be kept.
void chooseHeadlessWhenNoDisplay(const ViewerOptions& options) {
  if (omx::viewer::HeadlessPlatform::chooseWhenNoDisplay() && options.screenshotPath().isEmpty() &&
      options.recordDirectory().isEmpty() && options.exportPath().isEmpty())
    Console::printError("no display (neither DISPLAY nor WAYLAND_DISPLAY is set): drawing off-screen, "
                        "where nothing shows; --screenshot FILE, --record DIR or --export FILE write "
                        "what it draws");
}

// The graph the viewer starts with: the command line's file, or the sample.
struct StartGraph {
  std::unique_ptr<omx::Graph> graph;
  QString name = "sample";
  QString savePath; // where File > Save writes; empty: Save asks
  omx::viewer::GraphMLSchema schema; // what the reader kept of the file, for saving
  QStringList messages;
};

// False, the reason on standard error, when the file cannot be read.
bool openStartGraph(const ViewerOptions& options, StartGraph* start) {
  if (options.graphFile().isEmpty()) {
    start->graph = omx::viewer::SampleGraph::create();
    return true;
  }
  omx::viewer::GraphOpener opener(&omx::viewer::ConsoleLayout::run);
  const bool table = !options.nodeFile().isEmpty() || options.undirected();
  const omx::viewer::GraphOpener::Result opened =
      table ? opener.open(options.graphFile(),
                          omx::viewer::TableImport::commandLine(options.graphFile(), options.nodeFile(),
                                                                !options.undirected()))
            : opener.open(options.graphFile());
  if (opened != omx::viewer::GraphOpener::Result::Opened) {
    Console::printError(opener.error());
    return false;
  }
  start->graph = opener.takeGraph();
  start->name = opener.name();
  start->savePath = opener.savePath();
  start->schema = opener.takeSchema();
  start->messages = opener.notes();
  return true;
}

// Textures given on the command line go on before anything shows or saves
// the graph. False, the reason on standard error, when one cannot.
bool applyTextureOptions(const ViewerOptions& options, omx::Graph* graph) {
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
    if (path.isEmpty() || !assignment.apply(graph, &error)) {
      Console::printError(QString("--%1: %2").arg(option, error));
      return false;
    }
  }
  return true;
}

// --save: writes the graph as the options before it leave it. The exit code.
int saveStartGraph(const ViewerOptions& options, const StartGraph& start) {
  for (const QString& message : start.messages)
    Console::printError(message);
  QString error;
  QStringList notes;
  if (!omx::viewer::GraphSaver::save(start.graph.get(), &start.schema, options.saveFile(), &error, &notes)) {
    Console::printError(error);
    return 1;
  }
  for (const QString& note : notes)
    Console::printError(note);
  std::printf("Saved to %s\n", qPrintable(QFileInfo(options.saveFile()).absoluteFilePath()));
  return 0;
}

// Loads the plug-in folder, then the extra ones; returns the folders.
QStringList loadPlugins(const ViewerOptions& options, QStringList* messages) {
  const QStringList folders =
      QStringList{omx::viewer::PluginFolder::locate(options.pluginDirectory(),
                                                    QApplication::applicationDirPath(),
                                                    ORMEL_VIEWER_INSTALLED_PLUGINS)} +
      options.extraPluginDirectories();
  for (const QString& folder : folders) {
    const unsigned loaded = omx::viewer::PluginFolder::load(folder, messages);
    std::printf("Loaded %u plug-in %s from %s\n", loaded, loaded == 1 ? "library" : "libraries",
                qPrintable(folder));
  }
  return folders;
}

// --colour-by and --colour-edges-by. False, the reason on standard error,
// when the graph has no such property or it cannot colour those elements.
bool chooseColourBy(const ViewerOptions& options, omx::viewer::MainWindow& window) {
  QString error;
  if (!options.colourBy().isEmpty() && !window.colourBy(options.colourBy(), &error)) {
    Console::printError("--colour-by: " + error);
    return false;
  }
  if (!options.colourEdgesBy().isEmpty() && !window.colourEdgesBy(options.colourEdgesBy(), &error)) {
    Console::printError("--colour-edges-by: " + error);
    return false;
  }
  return true;
}

// The active animator's panel; not valid when the animator is not active.
omx::viewer::AnimatorPanel activeAnimatorPanel(const omx::viewer::MainWindow& window) {
  omx::Interactor* active = window.activeInteractor();
  return omx::viewer::AnimatorPanel(active && active->name() == omx::viewer::AnimatorPanel::PluginName
                                        ? active->configurationWidget()
                                        : nullptr);
}

// What a property of another type than a number is, for a message.
QString typeDescription(const omx::PropertyInterface& property) {
  const std::string& type = property.getTypename();
  if (type == "string")
    return "a text property";
  if (type == "int")
    return "an integer property of the drawing";
  return QString("a %1 property").arg(QString::fromStdString(type));
}

// Why name cannot be a metric when graph has a property of that name that
// is no number; empty when it has none of that name.
QString notANumber(const omx::Graph* graph, const QString& name) {
  const omx::PropertyInterface* property = graph ? graph->getProperty(name.toStdString()) : nullptr;
  if (!property || dynamic_cast<const omx::DoubleProperty*>(property))
    return QString();
  QStringList numeric;
  std::unique_ptr<omx::Iterator<std::string>> names(graph->getPropertyNames());
  while (names->hasNext()) {
    const std::string other = names->next();
    if (dynamic_cast<const omx::DoubleProperty*>(graph->getProperty(other)))
      numeric << QString::fromStdString(other);
  }
  return QString("'%1' is %2, not a number; %3")
      .arg(name, typeDescription(*property),
           numeric.isEmpty() ? QString("the graph has no numeric property")
                             : QString("the numeric ones: %1").arg(numeric.join(", ")));
}

// --metric. False, the reason on standard error, when it cannot be chosen.
bool chooseMetric(const ViewerOptions& options, const omx::Graph* graph, omx::viewer::AnimatorPanel& panel) {
  if (options.metric().isEmpty())
    return true;
  QString error;
  if (!panel.isValid()) {
    Console::printError(
        QString("--metric: %1").arg(omx::viewer::AnimatorControls::notLoadedMessage()));
    return false;
  }
  if (!panel.chooseMetric(options.metric(), &error)) {
    const QString type = notANumber(graph, options.metric());
    if (!type.isEmpty())
      error = type;
    Console::printError(QString("--metric %1: %2").arg(options.metric(), error));
    return false;
  }
  return true;
}

// The graph's timeline as the time options ask; when is where they put
// the cursor. False, the reason on standard error, when they do not fit the
// graph (a time of another kind, a column it lacks, a graph with no times).
bool openTimeline(const ViewerOptions& options, StartGraph& start, std::unique_ptr<omx::viewer::Timeline>* timeline,
                  omx::viewer::TimeRequest::Resolved* when) {
  const omx::viewer::TimeRequest& request = options.time();
  const bool table = !options.nodeFile().isEmpty() || options.undirected() ||
                     omx::viewer::TimeRequest::isTableFile(options.graphFile());
  QString error;
  *timeline = request.build(start.graph.get(), start.schema, table, &error);
  if (error.isEmpty())
    request.resolve(timeline->get(), when, &error);
  if (!error.isEmpty()) {
    Console::printError(error);
    return false;
  }
  return true;
}

// The time bar as the options set it, before anything is drawn.
void applyTimeOptions(const ViewerOptions& options, const omx::viewer::TimeRequest::Resolved& when,
                      omx::viewer::MainWindow& window) {
  omx::viewer::TimeBar* bar = window.timeBar();
  if (!window.timeline())
    return;
  const omx::viewer::TimeRequest& request = options.time();
  // A picture or a video shows what the command line says, not the
  // window width the user kept from the last session.
  const bool command = !options.screenshotPath().isEmpty() || !options.recordDirectory().isEmpty() ||
                       !options.exportPath().isEmpty();
  {
    // For this run: the rate and window the user keeps stay as they were.
    const QSignalBlocker blocker(bar);
    if (!request.window.isEmpty() || command)
      bar->setWindow(when.window);
    if (when.rate > 0)
      bar->setRate(when.rate);
    if (when.ageing > 0)
      bar->setAgeing(true, when.ageing);
  }
  bar->setTimeShown(request.label);
  bar->setTime(when.at);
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
  ViewerOptions options;
  if (const std::optional<int> exitCode = parseCommandLine(argc, argv, &options))
    return *exitCode;
  chooseHeadlessWhenNoDisplay(options);
  QApplication app(argc, argv);
  setApplicationIdentity();

  StartGraph start;
  if (!openStartGraph(options, &start) || !applyTextureOptions(options, start.graph.get()))
    return 1;
  // Options that change the graph come before this point: --save writes it
  // as they leave it, and the viewer exits.
  if (!options.saveFile().isEmpty())
    return saveStartGraph(options, start);

  std::unique_ptr<omx::viewer::Timeline> timeline;
  omx::viewer::TimeRequest::Resolved when;
  if (!openTimeline(options, start, &timeline, &when))
    return 1;

  const QStringList pluginFolders = loadPlugins(options, &start.messages);
  omx::viewer::MainWindow window;
  window.setPluginFolders(pluginFolders);
  if (!options.defaultTextures())
    window.setDefaultTexturesEnabled(false);
  window.setGraph(std::move(start.graph), start.name, std::move(start.schema), std::move(timeline));
  applyTimeOptions(options, when, window);
  window.viewDock()->setSettings(options.viewSettings());
  window.setFilePath(start.savePath);
  // A file opened to work with goes into Recent files; one opened by a
  // command that writes a picture or a video and exits leaves the list alone.
  if (!options.graphFile().isEmpty() && options.screenshotPath().isEmpty() &&
      options.recordDirectory().isEmpty() && options.exportPath().isEmpty())
    window.addRecentFile(options.graphFile());
  window.reportProblems(start.messages);
  // Pictures written to files come from the CPU renderer.
  if (options.screenshotPath().isEmpty() && options.recordDirectory().isEmpty() && options.exportPath().isEmpty())
    window.useRenderer(omx::RendererChoice::choose(options.renderer()));
  window.addInteractors();
  for (const QString& message : window.problems())
    Console::printError(message);
  // A property the graph cannot be coloured by is a bad command line too.
  if (!chooseColourBy(options, window))
    return 2;
  omx::viewer::AnimatorPanel panel = activeAnimatorPanel(window);
  if (!chooseMetric(options, window.graph(), panel))
    return 1;

  window.resize(options.windowSize());
  window.show();
  // Let the window lay itself out and settle at its size before any picture.
  QApplication::processEvents();

  if (!options.exportPath().isEmpty())
    return omx::viewer::ExportCommand::run(window, options);
  omx::viewer::RecordCommand record(window, options, panel);
  if (!options.recordDirectory().isEmpty() && !record.start())
    return 1;
  if (options.play()) {
    if (panel.isValid())
      panel.pressPlay();
    else
      Console::printError(
          QString("--play: %1; nothing to play").arg(omx::viewer::AnimatorControls::notLoadedMessage()));
  }
  if (options.time().play)
    window.timeBar()->setPlaying(true);
  if (!options.screenshotPath().isEmpty())
    omx::viewer::ScreenshotCommand::schedule(window, options, panel);
  return QApplication::exec();
}
