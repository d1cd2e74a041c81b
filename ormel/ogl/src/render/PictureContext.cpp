#include "PictureContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QSizeF>
#include <QTransform>

#include <ormel/Camera.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>

#include "EdgeShapes.h"

namespace omx {
namespace {

// Nodes held at the minimum side cover at most this share of the view
// together: a graph of many nodes keeps its density in the picture.
constexpr double MinimumCoverShare = 0.25;

// The view's rules for this picture in pixels (see ViewSettings): the
// bounds hold at zoom 1 and follow the zoom as the drawing does, the
// minimum never rising above its setting.
void resolveSettings(const ViewSettings& settings, const Camera& camera, const QSizeF& viewport,
                     std::size_t nodes, PictureContext& context) {
  const double zoom = camera.zoom();
  context.nodeScale = context.scale * (settings.nodeScale > 0.0 ? settings.nodeScale : 1.0);
  context.edgeScale = context.scale * (settings.edgeScale >= 0.0 ? settings.edgeScale : 1.0);
  double minimum = std::max(0.0, settings.minNodePixels);
  if (nodes > 0)
    minimum = std::min(minimum,
                       std::sqrt(MinimumCoverShare * viewport.width() * viewport.height() / double(nodes)));
  context.minNodeSide = minimum * std::min(1.0, zoom);
  context.maxNodeSide = settings.maxNodeShare > 0.0
                            ? settings.maxNodeShare * std::min(viewport.width(), viewport.height()) * zoom
                            : std::numeric_limits<double>::infinity();
  context.minNodeSide = std::min(context.minNodeSide, context.maxNodeSide);
  context.maxEdgeShare = std::max(0.0, settings.maxEdgeShare);
  context.labels = settings.labels;
  context.labelPixels = settings.labelPixels;
}

} // namespace

bool makePicture(const GlGraphInputData& data, const Camera& camera, const QSizeF& viewport,
                 ParallelEdgesTable& parallel, PictureContext& context) {
  const Graph* graph = data.getGraph();
  const double scale = camera.scale(viewport);
  if (!graph || !(scale > 0.0))
    return false;
  const QTransform toScreen = camera.worldToScreen(viewport);
  const RenderRoles roles = resolveRenderRoles(data);
  context = PictureContext{graph,
                           roles,
                           scale,
                           QPointF(toScreen.dx(), toScreen.dy()),
                           QRectF(QPointF(0.0, 0.0), viewport),
                           parallel.of(graph, roles.layout)};
  resolveSettings(data.viewSettings(), camera, viewport, graph->numberOfNodes(), context);
  return true;
}

} // namespace omx
