#pragma once

#include <algorithm>
#include <cmath>
#include <memory>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <ormel/Color.h>
#include <ormel/Coord.h>
#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/Size.h>

#include "RenderRoles.h"

namespace omx {

class Camera;
class GlGraphInputData;
class Graph;
class ParallelEdges;
class ParallelEdgesTable;

// What every pass of one picture shares, worked out once: the graph, the
// properties drawn from, the mapping of the world onto the viewport, which
// edges are parallel, and the view's drawing rules in pixels.
struct PictureContext {
  const Graph* graph = nullptr;
  RenderRoles roles;
  double scale = 0.0; // world to screen: scale, then shift
  QPointF shift;
  QRectF picture; // the whole picture, in viewport pixels
  std::shared_ptr<const ParallelEdges> parallel;
  // Pixels per world unit of node sizes and of edge widths: the scale times
  // the view's scales.
  double nodeScale = 0.0;
  double edgeScale = 0.0;
  // The bounds of a node's larger side on this picture, in pixels.
  double minNodeSide = 0.0;
  double maxNodeSide = 0.0;
  // An edge's thickness at most this share of its nodes' drawn side; 0: any.
  double maxEdgeShare = 0.0;
  bool labels = true;
  double labelPixels = 14.0;

  // How opaque an element is drawn: 1 while the opacity role holds
  // nothing. Drawn at all only when shown(); faded when below 1.
  double nodeOpacity(node n) const { return roles.opacity ? roles.opacity->getNodeValue(n) : 1.0; }
  double edgeOpacity(edge e) const { return roles.opacity ? roles.opacity->getEdgeValue(e) : 1.0; }
  // False for a value that is not a number, too.
  static bool shown(double opacity) { return opacity > 0.0; }

  QPointF screenPoint(const Coord& c) const {
    return QPointF(scale * c.x + shift.x(), scale * c.y + shift.y());
  }
  // The side of a node of that size as drawn, in pixels: scaled, then its
  // larger side brought within the bounds, the shape kept; a node of no
  // size a square of the minimum. Not finite where the size is not.
  QSizeF nodePixels(const Size& s) const {
    double w = std::abs(s.width) * nodeScale;
    double h = std::abs(s.height) * nodeScale;
    const double larger = std::max(w, h);
    if (larger < minNodeSide) {
      if (!(larger > 0.0))
        return QSizeF(minNodeSide, minNodeSide);
      w *= minNodeSide / larger;
      h *= minNodeSide / larger;
    } else if (larger > maxNodeSide) {
      w *= maxNodeSide / larger;
      h *= maxNodeSide / larger;
    }
    return QSizeF(w, h);
  }
};

// The picture of data through camera, for a viewport of that size, with the
// parallel edges of parallel; false when there is nothing to draw.
bool makePicture(const GlGraphInputData& data, const Camera& camera, const QSizeF& viewport,
                 ParallelEdgesTable& parallel, PictureContext& context);

inline QColor toQColor(const Color& c) {
  return QColor(c.r, c.g, c.b, c.a);
}

// An alpha faded by an opacity below 1 (and above 0), rounded.
inline unsigned char fadedAlpha(unsigned char alpha, double opacity) {
  return static_cast<unsigned char>(std::lround(alpha * std::min(1.0, opacity)));
}

} // namespace omx
