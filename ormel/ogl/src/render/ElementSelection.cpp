#include "ElementSelection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QRectF>
#include <QSizeF>

#include <ormel/Camera.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/internal/ParallelFor.h>

#include "BandedRenderer.h"
#include "EdgeShapes.h"

namespace omx {
namespace {

// How many pixels beyond an element's box in the world its drawing may
// reach: dots and lines have a floor on their size in pixels, and smoothing
// reaches a pixel further.
constexpr double ScreenMargin = 4.0;
// A view showing less than this share of the scene's box uses the index.
constexpr double IndexedShare = 0.25;

} // namespace

ElementSelection::Key ElementSelection::keyOf(const PictureContext& context) {
  Key key;
  key.graph = context.graph->uniqueId();
  key.nodes = context.graph->nodeChanges();
  key.edges = context.graph->edgeChanges();
  key.layout = context.roles.layout;
  key.layoutNodes = context.roles.layout->nodeValueChanges();
  key.layoutEdges = context.roles.layout->edgeValueChanges();
  key.size = context.roles.size;
  key.sizeNodes = context.roles.size->nodeValueChanges();
  key.sizeEdges = context.roles.size->edgeValueChanges();
  key.arrow = context.roles.arrow;
  key.arrowEdges = context.roles.arrow ? context.roles.arrow->edgeValueChanges() : 0;
  key.nodeScale = context.nodeScale / context.scale;
  key.edgeScale = context.edgeScale / context.scale;
  return key;
}

// Where the elements lie in the world, for the index: nodes by their size,
// edges by their ends and bends and thickness, with room for arrowheads;
// loops, whose size on screen has a floor, everywhere.
// The boxes are found on every thread, in ranges of the elements.
void ElementSelection::buildIndex(const PictureContext& context, int threads) {
  const RenderRoles& roles = context.roles;
  const ElementOrder& order = order_;
  const auto inRanges = [threads](std::size_t count, const auto& box) {
    constexpr std::size_t Range = 65536;
    const int ranges = static_cast<int>((count + Range - 1) / Range);
    parallelFor(BandedRenderer::pool(), ranges, threads, [&](int r, int) {
      const std::size_t end = std::min(count, (static_cast<std::size_t>(r) + 1) * Range);
      for (std::size_t i = static_cast<std::size_t>(r) * Range; i < end; ++i)
        box(i);
    });
  };
  // The view's scales; the bounds on a node's drawn side only shrink it or
  // stay within the margin of the selection.
  const float nodeScale = static_cast<float>(context.nodeScale / context.scale);
  const float edgeScale = static_cast<float>(context.edgeScale / context.scale);
  std::vector<SpatialIndex::Box> boxes(order.nodeCount());
  inRanges(boxes.size(), [&](std::size_t i) {
    const node n = order.nodeAt(i);
    const Coord& c = roles.layout->getNodeValue(n);
    const Size& s = roles.size->getNodeValue(n);
    const float hw = std::abs(s.width) * nodeScale / 2.0f, hh = std::abs(s.height) * nodeScale / 2.0f;
    boxes[i] = {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
  });
  const float nowhere = std::numeric_limits<float>::quiet_NaN();
  std::vector<SpatialIndex::Box> edgeBoxes(order.edgeCount());
  inRanges(edgeBoxes.size(), [&](std::size_t i) {
    const edge e = order.edgeAt(i);
    const std::pair<node, node>& ends = context.graph->getEnds(e);
    if (ends.first == ends.second) {
      edgeBoxes[i] = {nowhere, nowhere, nowhere, nowhere};
      return;
    }
    const Coord& a = roles.layout->getNodeValue(ends.first);
    const Coord& b = roles.layout->getNodeValue(ends.second);
    float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    for (const Coord& bend : roles.layout->getEdgeValue(e)) {
      left = std::min(left, bend.x);
      right = std::max(right, bend.x);
      top = std::min(top, bend.y);
      bottom = std::max(bottom, bend.y);
    }
    float margin = std::abs(roles.size->getEdgeValue(e).width) * edgeScale / 2.0f;
    // Curves of parallel edges bow out by a share of the distance between
    // the ends, and arrowheads reach out by less than that.
    const float span = std::hypot(b.x - a.x, b.y - a.y);
    bool straight = roles.layout->getEdgeValue(e).empty();
    if (context.parallel->any()) {
      const ParallelEdges::Place place = context.parallel->find(e);
      if (place.count > 1) {
        margin += static_cast<float>(std::min(place.count, FannedEdges) * ParallelSpread) * span;
        straight = false;
      }
    }
    if (roles.arrow && hasArrowhead(roles.arrow->getEdgeValue(e))) {
      margin += static_cast<float>(ArrowEdgeShare) * span;
      straight = false;
    }
    SpatialIndex::Box box{left - margin, top - margin, right + margin, bottom + margin};
    // A straight edge of one line, with no arrowhead, is found by its line.
    if (straight) {
      box.reach = margin;
      box.shape = (b.x - a.x) * (b.y - a.y) >= 0.0f ? SpatialIndex::Box::Shape::Falling
                                                    : SpatialIndex::Box::Shape::Rising;
    }
    edgeBoxes[i] = box;
  });
  // The two indexes at once.
  parallelFor(BandedRenderer::pool(), 2, threads, [&](int which, int) {
    if (which == 0)
      nodeIndex_.build(boxes);
    else
      edgeIndex_.build(edgeBoxes);
  });
}

Selection ElementSelection::select(const PictureContext& context, const Camera& camera, const QSizeF& viewport,
                                   int threads) {
  order_.update(context.graph);
  const Key key = keyOf(context);
  const bool stable = lastKey_ == key;
  lastKey_ = key;
  // A node held at the minimum side reaches half of it from its centre.
  const double margin = std::max(ScreenMargin, context.minNodeSide / 2.0 + 1.0) / context.scale;
  const QRectF world(
      QPointF(-context.shift.x() / context.scale - margin, -context.shift.y() / context.scale - margin),
      QPointF((viewport.width() - context.shift.x()) / context.scale + margin,
              (viewport.height() - context.shift.y()) / context.scale + margin));
  const QRectF scene = camera.sceneBox();
  const bool zoomedIn = world.width() * world.height() < IndexedShare * scene.width() * scene.height();
  bool indexed = zoomedIn && indexed_ && indexKey_ == key;
  if (zoomedIn && !indexed && stable) {
    buildIndex(context, threads);
    indexKey_ = key;
    indexed_ = indexed = true;
  }
  Selection selection;
  if (!indexed) {
    selection.elements = order_.nodeCount() + order_.edgeCount();
    return selection;
  }
  nodeMarks_.assign((order_.nodeCount() + 63) / 64, 0);
  edgeMarks_.assign((order_.edgeCount() + 63) / 64, 0);
  nodeIndex_.mark(world, nodeMarks_);
  edgeIndex_.mark(world, edgeMarks_);
  selection.nodeMarks = &nodeMarks_;
  selection.edgeMarks = &edgeMarks_;
  for (const auto* marks : {&nodeMarks_, &edgeMarks_})
    for (const std::uint64_t word : *marks)
      selection.elements += static_cast<std::size_t>(__builtin_popcountll(word));
  return selection;
}

} // namespace omx
