/*
 * Turns the typed values of a GraphData into one PNG picture or an animation file, by driving the
 * viewer's own window off screen. The graph is built, laid out if it needs it and given its
 * textures before the window takes ownership of it; colours, the animator's speed and the size are
 * then set on the window, and the view is written last. A step that fails ends the render at once
 * with a RenderOutcome saying why. The layout is kept in the GraphData, so a later render of the
 * same graph can skip it.
 */
#include "Render.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/Interactor.h>
#include <ormel/Iterator.h>
#include <ormel/LayoutProperty.h>
#include <ormel/ViewSettings.h>

#include "AnimationExporter.h"
#include "AnimatorControls.h"
#include "AnimatorPanel.h"
#include "ExportAnimator.h"
#include "FileOutput.h"
#include "GraphData.h"
#include "GraphFileFormat.h"
#include "GraphLayout.h"
#include "GraphOpener.h"
#include "MainWindow.h"
#include "TextureAssignment.h"
#include "TextureLibrary.h"
#include "VideoWriter.h"
#include "ViewDock.h"
#include "QtRuntime.h"

namespace omx::python {
namespace {

using Status = RenderOutcome::Status;

RenderOutcome outcome(Status status, const QString& message) {
  RenderOutcome result;
  result.status = status;
  result.message = message;
  return result;
}

// The positions follow the graph's node iterator, the order placeNodes() walks in again. The
// result is empty when the graph has no layout property, and z is dropped because the kept points
// are flat.
std::vector<QPointF> positionsOf(const Graph& graph) {
  std::vector<QPointF> positions;
  const auto* layout = dynamic_cast<const LayoutProperty*>(graph.getProperty(GlGraphInputData::LAYOUT_PROPERTY));
  if (!layout)
    return positions;
  positions.reserve(graph.numberOfNodes());
  std::unique_ptr<Iterator<node>> nodes(graph.getNodeIterator());
  while (nodes->hasNext()) {
    const Coord c = layout->getNodeValue(nodes->next());
    positions.emplace_back(c.x, c.y);
  }
  return positions;
}

void placeNodes(Graph* graph, const std::vector<QPointF>& positions) {
  auto* layout = graph->getLocalProperty<LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY);
  std::unique_ptr<Iterator<node>> nodes(graph->getNodeIterator());
  // next() is called without asking hasNext(), so there may be no more positions than nodes;
  // layoutOnce() compares the two counts first.
  for (const QPointF& p : positions)
    layout->setNodeValue(nodes->next(), Coord{static_cast<float>(p.x()), static_cast<float>(p.y()), 0.0f});
}

// The viewer's layout for a graph without positions, once per graph: the
// positions are kept for its next render. Its progress goes to standard
// error, as the command line's does, when it takes long and that is a terminal.
viewer::GraphOpener::Layout layoutOnce(GraphData& data, const std::atomic<bool>& cancel) {
  // Both captures are references: data and cancel must outlive the opener that holds this
  // function. In renderGraph() they are the caller's, so they do.
  return [&data, &cancel](Graph* graph, const QString&) {
    const std::vector<QPointF> kept = data.laidOut();
    // The node count is the one sign that the kept positions still fit. Nodes added since the last
    // render change it, and the graph is laid out anew.
    if (kept.size() == graph->numberOfNodes()) {
      placeNodes(graph, kept);
      return true;
    }
    const bool terminal = isatty(fileno(stderr)) != 0;
    QElapsedTimer clock;
    clock.start();
    int told = 0;
    const bool done = viewer::GraphLayout::apply(graph, [&](double share) {
      // A share of 0.37 gives tenth 3 and prints 30%. The line is rewritten when the tenth grows,
      // and not within the first second, so a quick layout prints nothing.
      const int tenth = static_cast<int>(share * 10);
      if (terminal && clock.elapsed() > 1000 && tenth > told) {
        told = tenth;
        std::fprintf(stderr, "\rormel: laying out the graph: %d%%", 10 * tenth);
        std::fflush(stderr);
      }
      return !cancel.load();
    });
    if (terminal && told > 0)
      std::fprintf(stderr, "\r\033[K");
    // A cancelled layout is not kept, or the next render would take its unfinished positions for a
    // complete set.
    if (done)
      data.setLaidOut(positionsOf(*graph));
    return done;
  };
}

// --node-texture and --edge-texture as the command line applies them.
bool applyTextures(const RenderSettings& settings, Graph* graph, QString* error) {
  using Elements = viewer::TextureAssignment::Elements;
  const std::pair<const char*, Elements> textures[] = {{"node_texture", Elements::Nodes},
                                                      {"edge_texture", Elements::Edges}};
  for (const auto& [argument, elements] : textures) {
    const QString& text = elements == Elements::Nodes ? settings.nodeTexture : settings.edgeTexture;
    if (text.isEmpty())
      continue;
    QString reason;
    const QString path =
        viewer::TextureLibrary(viewer::TextureLibrary::defaultFolder()).resolve(text, &reason);
    // The path is looked at before apply() runs, so an unresolved name never reaches the graph;
    // either failure leaves its explanation in reason.
    viewer::TextureAssignment assignment(elements, {path.toStdString()});
    if (path.isEmpty() || !assignment.apply(graph, &reason)) {
      *error = QString("%1: %2").arg(argument, reason);
      return false;
    }
  }
  return true;
}

// The animator's speed settings on its panel, as a user would set them.
bool chooseSpeed(const RenderSettings& settings, QWidget* panelWidget, QString* error) {
  viewer::AnimatorPanel panel(panelWidget);
  const viewer::AnimatorControls controls(panelWidget);
  if (!settings.metric.isEmpty() && !panel.chooseMetric(settings.metric, error)) {
    *error = QString("metric '%1': %2").arg(settings.metric, *error);
    return false;
  }
  if (settings.difference) {
    if (settings.metric.isEmpty()) {
      *error = "difference=True needs a metric: it speeds elements by the difference of their metric values";
      return false;
    }
    if (QAbstractButton* check = controls.differenceCheck())
      check->setChecked(true);
  }
  // An unset speed leaves the panel's own value, which is not the same as a speed of 0.
  if (settings.speed) {
    QAbstractSlider* slider = controls.speedSlider();
    if (!slider) {
      *error = "the animator's panel has no speed slider";
      return false;
    }
    // A Qt slider silently clamps a value outside its range, so the range is checked here to
    // report the mistake instead of rendering at another speed.
    if (*settings.speed < slider->minimum() || *settings.speed > slider->maximum()) {
      *error = QString("speed %1 is outside the animator's range, %2 to %3")
                   .arg(*settings.speed).arg(slider->minimum()).arg(slider->maximum());
      return false;
    }
    slider->setValue(*settings.speed);
  }
  return true;
}

// One picture of the export's view `at` seconds into the animation, with
// the legend, written whole.
RenderOutcome writePicture(viewer::MainWindow& window, Interactor* animator, const RenderSettings& settings) {
  viewer::ExportAnimator moment;
  QString error;
  if (!moment.setUp(window.view(), animator->configurationWidget(), settings.size, &error))
    return outcome(Status::Failed, error);
  // The moment is rounded to a whole frame first: 1.5 seconds at 25 frames a second is 37.5, so
  // frame 38. The picture thus shows a moment on the frame grid of that rate.
  moment.advanceTo(moment.ticksAt(std::llround(settings.at * settings.fps), settings.fps));
  QImage picture = moment.picture();
  // The legend goes on after the view has been drawn into the image, so it lies on top.
  window.legend().paintOnto(picture);
  QString reason;
  const bool written = viewer::FileOutput::writeWhole(
      settings.path, [&picture](QIODevice* device) { return picture.save(device, "PNG"); }, &reason);
  if (!written)
    return outcome(Status::NotWritten, QString("Cannot write the picture %1: %2")
                                       .arg(settings.path, reason.isEmpty() ? "the PNG encoder failed" : reason));
  RenderOutcome result;
  result.status = Status::Written;
  result.files << QFileInfo(settings.path).absoluteFilePath();
  return result;
}

} // namespace

RenderOutcome renderGraph(GraphData& data, const RenderSettings& settings, const RenderProgress& progress,
                          const std::atomic<bool>& cancel) {
  QString error;
  viewer::VideoWriter::Format format;
  // The file name is checked before the graph is built and laid out, so a bad one fails quickly. A
  // picture skips this, being written as PNG whatever its name.
  if (!settings.picture && !viewer::VideoWriter::formatOf(settings.path, &format, &error))
    return outcome(Status::BadArgument, error);

  viewer::GraphFileContent content;
  if (!data.build(&content, &error))
    return outcome(Status::BadArgument, error);
  if (settings.layout == RenderSettings::Layout::Given && !content.positionsRead)
    return outcome(Status::BadArgument,
                   "layout='given', but the graph has no positions (a 'pos' or 'x' and 'y' node attribute, "
                   "or pos=...)");
  // The positions are declared unread so that the opener asks for a layout. layoutOnce() may still
  // answer with the positions kept from an earlier render.
  if (settings.layout == RenderSettings::Layout::Compute)
    content.positionsRead = false;
  viewer::GraphOpener opener(layoutOnce(data, cancel));
  // The content is moved out here, so nothing after open() may read it.
  const auto opened = opener.open("graph", [&content](viewer::GraphFileContent* into, QString*) {
    *into = std::move(content);
    return true;
  });
  if (opened == viewer::GraphOpener::Result::Cancelled)
    return outcome(Status::Cancelled, "cancelled while laying out the graph");
  if (opened != viewer::GraphOpener::Result::Opened)
    return outcome(Status::Failed, opener.error());
  std::unique_ptr<Graph> graph = opener.takeGraph();
  if (!applyTextures(settings, graph.get(), &error))
    return outcome(Status::BadArgument, error);

  viewer::MainWindow window;
  window.setDefaultTexturesEnabled(settings.defaultTextures);
  window.setGraph(std::move(graph), "graph", opener.takeSchema());
  window.viewDock()->setSettings(ViewSettings::readable());
  window.addInteractors();
  RenderOutcome result;
  // Collected before the colours are applied and handed on with the render's result; the early
  // returns below make an outcome without notes.
  result.notes = opener.notes() + QtRuntime::instance().startProblems() + window.problems();
  if (!settings.colourBy.isEmpty() && !window.colourBy(settings.colourBy, &error))
    return outcome(Status::BadArgument, "colour_by: " + error);
  if (!settings.colourEdgesBy.isEmpty() && !window.colourEdgesBy(settings.colourEdgesBy, &error))
    return outcome(Status::BadArgument, "colour_edges_by: " + error);
  Interactor* animator = window.activeInteractor();
  // Another active interactor, or none, means the animator plug-in is not there. The problems met
  // at start are added to the message, since they may tell why.
  if (!animator || animator->name() != viewer::AnimatorPanel::PluginName) {
    QString message = QString("%1 (plug-in folder %2)")
                          .arg(viewer::AnimatorControls::notLoadedMessage(), QtRuntime::instance().pluginFolder());
    for (const QString& problem : QtRuntime::instance().startProblems())
      message += "; " + problem;
    return outcome(Status::Failed, message);
  }
  if (!chooseSpeed(settings, animator->configurationWidget(), &error))
    return outcome(Status::BadArgument, error);

  window.resize(settings.size);
  window.show();
  // The window lays itself out and settles at its size before any picture,
  // as on the command line.
  QApplication::processEvents();

  if (settings.picture) {
    RenderOutcome picture = writePicture(window, animator, settings);
    // writePicture() starts an outcome of its own, so the notes gathered above are copied into it,
    // whether the picture was written or not.
    picture.notes = result.notes;
    return picture;
  }
  viewer::AnimationExporter exporter(window.view(), animator);
  exporter.setSeconds(settings.seconds);
  exporter.setFps(settings.fps);
  exporter.setSize(settings.size);
  // The lambda holds its own copy of the legend, taken before the export starts, and paints it
  // onto each image it is given.
  exporter.setOverlay([legend = window.legend()](QImage& picture) { legend.paintOnto(picture); });
  // cancel is looked at first, so the progress function is not called again once it is set.
  // Without a progress function the export simply goes on.
  const auto step = [&](int done, int total) { return !cancel.load() && (!progress || progress(done, total)); };
  if (!exporter.exportTo(settings.path, step, &error)) {
    // exportTo() returns false for a cancelled export as well as for a failed one; wasCancelled()
    // tells them apart.
    result.status = exporter.wasCancelled() ? Status::Cancelled : Status::NotWritten;
    result.message = error;
    return result;
  }
  result.status = Status::Written;
  result.files = exporter.writtenFiles();
  return result;
}

} // namespace omx::python
