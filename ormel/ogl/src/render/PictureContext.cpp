#include "PictureContext.h"

#include <QSizeF>
#include <QTransform>

#include <ormel/Camera.h>
#include <ormel/GlGraphInputData.h>

#include "EdgeShapes.h"

namespace omx {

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
  return true;
}

} // namespace omx
