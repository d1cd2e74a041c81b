#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <QPointF>
#include <QRectF>

#include <ormel/Color.h>
#include <ormel/Graph.h>

#include "PictureContext.h"

namespace omx {

// Sizes on screen below which an element is drawn without its texture,
// which could not show: a node smaller than MinNodePixels is a dot of that
// side, small, so that a graph of many such nodes shows its density too; an
// edge thinner than ThinEdgePixels is a line one pixel wide, keeping at
// least ThinEdgeFloor of its colour.
constexpr double MinNodePixels = 1.5;
constexpr double ThinEdgePixels = 1.5;
constexpr double ThinEdgeFloor = 0.2;
// Self-loops: diameter as a share of the node's side, and at least this many pixels.
constexpr double LoopShare = 0.8;
constexpr double LoopMinPixels = 6.0;

// An edge as it is drawn: its polyline in viewport pixels, its thickness,
// and the box its drawing stays within, arrowheads excluded.
struct EdgeShape {
  std::pair<node, node> ends;
  std::vector<QPointF> points;
  double wanted = 0.0;    // the thickness its size asks for, in pixels
  double thickness = 0.0; // drawn: at least a pixel
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

// False, and the shape left unfinished, for an edge that is not drawn:
// one of a large bundle of parallel edges or of a node's many self-loops
// that lies where another of them is drawn.
bool shapeEdge(const PictureContext& context, edge e, EdgeShape& shape);

// Whether the edge can be drawn at all, and meets r: an edge with an end
// or a bend at no number or at infinity has no place in any picture.
bool meets(const EdgeShape& shape, const QRectF& r);

// A node as it is drawn: the rectangle it fills, and whether it is a dot.
struct NodeShape {
  QPointF centre;
  QRectF rect;
  bool dot = false;
};

void shapeNode(const PictureContext& context, node n, NodeShape& shape);

// Whether the node can be drawn at all, and meets r.
bool meets(const NodeShape& shape, const QRectF& r);

// Half the drawn side of a node, in pixels: where an edge meets its rim.
double nodeRadius(const PictureContext& context, node n);

// Cuts the segment a-b to r; false when nothing of it lies in r.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r);

// The alpha of a thin edge's line: as faint as the share of the pixel the
// edge would cover, never fainter than ThinEdgeFloor.
inline unsigned char thinAlpha(unsigned char alpha, double wanted) {
  return static_cast<unsigned char>(alpha * std::min(1.0, std::max(ThinEdgeFloor, wanted)) + 0.5);
}

// A colour as ARGB, not premultiplied.
inline std::uint32_t argbOf(const Color& c) {
  return static_cast<std::uint32_t>(c.a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
         static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
}

} // namespace omx
