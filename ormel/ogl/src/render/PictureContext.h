#pragma once

#include <memory>

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <ormel/Color.h>
#include <ormel/Coord.h>

#include "RenderRoles.h"

class QSizeF;

namespace omx {

class Camera;
class GlGraphInputData;
class Graph;
class ParallelEdges;
class ParallelEdgesTable;

// What every pass of one picture shares, worked out once: the graph, the
// properties drawn from, the mapping of the world onto the viewport, and
// which edges are parallel.
struct PictureContext {
  const Graph* graph = nullptr;
  RenderRoles roles;
  double scale = 0.0; // world to screen: scale, then shift
  QPointF shift;
  QRectF picture; // the whole picture, in viewport pixels
  std::shared_ptr<const ParallelEdges> parallel;

  QPointF screenPoint(const Coord& c) const {
    return QPointF(scale * c.x + shift.x(), scale * c.y + shift.y());
  }
};

// The picture of data through camera, for a viewport of that size, with the
// parallel edges of parallel; false when there is nothing to draw.
bool makePicture(const GlGraphInputData& data, const Camera& camera, const QSizeF& viewport,
                 ParallelEdgesTable& parallel, PictureContext& context);

inline QColor toQColor(const Color& c) {
  return QColor(c.r, c.g, c.b, c.a);
}

} // namespace omx
