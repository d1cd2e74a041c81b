#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include <QSize>
#include <QString>
#include <QStringList>

namespace omx::python {

class GraphData;

// What to render, as render() and picture() of the module take it.
struct RenderSettings {
  enum class Layout {
    Auto,    // the graph's positions, else the viewer's layout
    Given,   // the graph's positions; none is an error
    Compute, // the viewer's layout, whatever positions the graph has
  };
  QString path;
  double seconds = 4.0;
  int fps = 25;
  QSize size{1280, 720};
  QString metric; // empty: manual speed
  bool difference = false;
  std::optional<int> speed; // the speed slider; none: the panel's own
  QString nodeTexture;      // a file or a sheet of the default folder; empty: none
  QString edgeTexture;
  QString colourBy;         // a node property; empty: the graph's own colours
  QString colourEdgesBy;
  bool defaultTextures = true;
  Layout layout = Layout::Auto;
  // One picture (a PNG file) of the moment `at` seconds after the start,
  // instead of an animation.
  bool picture = false;
  double at = 0.0;
};

// How a render ended.
struct RenderOutcome {
  enum class Status {
    Written,     // files holds what was written
    BadArgument, // a setting the graph or the viewer cannot take (message says which)
    NotWritten,  // the file could not be written (message says why)
    Failed,      // the renderer could not be set up (the animator plug-in missing)
    Cancelled,   // progress returned false
  };
  Status status = Status::Failed;
  QString message;
  QStringList files;
  // Notes of the viewer on the graph and the plug-ins, for warnings.
  QStringList notes;
};

// Steps done and the total; false cancels. Called on the rendering thread.
using RenderProgress = std::function<bool(int done, int total)>;

// Renders graph as the viewer's --export (or its picture) does: a graph of
// its own built from graph, laid out when it has no positions, textures and
// colours as the settings say, the animator of the plug-in folder at their
// speed, written through the viewer's exporter (nothing half-written). Runs
// on the Qt application's thread. cancel, once true, stops the layout and the
// export as soon as they look at it.
RenderOutcome renderGraph(GraphData& graph, const RenderSettings& settings, const RenderProgress& progress,
                          const std::atomic<bool>& cancel);

} // namespace omx::python
