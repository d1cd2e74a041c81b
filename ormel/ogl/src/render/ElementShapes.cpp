#include "ElementShapes.h"

#include <algorithm>
#include <cmath>

#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>

#include "EdgeShapes.h"

namespace omx {
namespace {

// A loop from a node to itself: a small circle on the side of the node
// where it crosses the fewest of the node's other edges.
void shapeLoop(const PictureContext& context, node n, std::vector<QPointF>& points) {
  const double radius = nodeRadius(context, n);
  loopPoints(points, points.front(), radius, std::max(LoopMinPixels, LoopShare * 2.0 * radius),
             context.parallel->loopDirection(n));
}

// Edges between the same two nodes fan out as gentle curves, symmetric about
// the straight line; an odd one out in the middle stays straight. False when
// the edge is not drawn: one of a large bundle that lies where another is
// drawn.
bool spreadParallel(const PictureContext& context, edge e, double thickness, std::vector<QPointF>& points) {
  const ParallelEdges::Place place = context.parallel->find(e);
  if (place.count < 2)
    return true;
  const QPointF d = points.back() - points.front();
  const BundleCurve curve = bundleCurve(place, std::hypot(d.x(), d.y()), thickness);
  if (!curve.drawn)
    return false;
  bendLine(points, curve.offset);
  return true;
}

} // namespace

// Cuts the segment a-b to r; false when nothing of it lies in r.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0)
        return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1)
      return false;
  }
  const QPointF from = a;
  if (t0 > 0.0)
    a = QPointF(from.x() + t0 * dx, from.y() + t0 * dy);
  if (t1 < 1.0)
    b = QPointF(from.x() + t1 * dx, from.y() + t1 * dy);
  return true;
}

// Half the drawn side of a node, in pixels: where an edge meets its rim.
double nodeRadius(const PictureContext& context, node n) {
  const QSizeF drawn = context.nodePixels(context.roles.size->getNodeValue(n));
  return std::min(drawn.width(), drawn.height()) / 2.0;
}

// False, and the shape left unfinished, for an edge that is not drawn:
// one of a large bundle of parallel edges or of a node's many self-loops
// that lies where another of them is drawn.
bool shapeEdge(const PictureContext& context, edge e, EdgeShape& shape) {
  const RenderRoles& roles = context.roles;
  shape.ends = context.graph->getEnds(e);
  const std::vector<Coord>& bends = roles.layout->getEdgeValue(e);
  const bool loop = shape.ends.first == shape.ends.second;
  if (loop && bends.empty() && context.parallel->any() && !loopDrawn(context.parallel->find(e)))
    return false;
  shape.wanted = std::abs(roles.size->getEdgeValue(e).width) * context.edgeScale;
  // No thicker than the view's share of the smaller of its nodes as drawn;
  // the bound never makes a line thinner than ThinEdgePixels.
  if (context.maxEdgeShare > 0.0 && shape.wanted > ThinEdgePixels) {
    const double side = 2.0 * std::min(nodeRadius(context, shape.ends.first), nodeRadius(context, shape.ends.second));
    shape.wanted = std::min(shape.wanted, std::max(ThinEdgePixels, context.maxEdgeShare * side));
  }
  shape.thickness = std::max(1.0, shape.wanted);
  std::vector<QPointF>& points = shape.points;
  points.clear();
  points.push_back(context.screenPoint(roles.layout->getNodeValue(shape.ends.first)));
  for (const Coord& bend : bends)
    points.push_back(context.screenPoint(bend));
  points.push_back(context.screenPoint(roles.layout->getNodeValue(shape.ends.second)));
  if (bends.empty()) {
    if (loop)
      shapeLoop(context, shape.ends.first, points);
    else if (context.parallel->any() && !spreadParallel(context, e, shape.thickness, points))
      return false;
  }
  double left = points.front().x(), right = left;
  double top = points.front().y(), bottom = top;
  for (const QPointF& p : points) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  const double half = shape.thickness / 2.0;
  shape.left = left - half;
  shape.right = right + half;
  shape.top = top - half;
  shape.bottom = bottom + half;
  return true;
}

// Whether the edge can be drawn at all, and meets r: an edge with an end
// or a bend at no number or at infinity has no place in any picture.
bool meets(const EdgeShape& shape, const QRectF& r) {
  return std::isfinite(shape.left) && std::isfinite(shape.right) && std::isfinite(shape.top) &&
         std::isfinite(shape.bottom) &&
         !(shape.right < r.left() || shape.left > r.right() || shape.bottom < r.top() || shape.top > r.bottom());
}

void shapeNode(const PictureContext& context, node n, NodeShape& shape) {
  shape.centre = context.screenPoint(context.roles.layout->getNodeValue(n));
  const QSizeF drawn = context.nodePixels(context.roles.size->getNodeValue(n));
  const double w = drawn.width();
  const double h = drawn.height();
  // A node smaller than a dot is drawn as a dot of its colour, without
  // its texture, so that it stays in the picture however far the view
  // zooms out.
  shape.dot = std::max(w, h) < MinNodePixels;
  const double dw = shape.dot ? MinNodePixels : w;
  const double dh = shape.dot ? MinNodePixels : h;
  shape.rect = QRectF(shape.centre.x() - dw / 2.0, shape.centre.y() - dh / 2.0, dw, dh);
}

// Whether the node can be drawn at all, and meets r.
bool meets(const NodeShape& shape, const QRectF& r) {
  return std::isfinite(shape.rect.left()) && std::isfinite(shape.rect.top()) && std::isfinite(shape.rect.width()) &&
         std::isfinite(shape.rect.height()) && shape.rect.intersects(r);
}

} // namespace omx
