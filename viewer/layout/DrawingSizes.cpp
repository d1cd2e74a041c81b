#include "DrawingSizes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nanoflann.hpp>

#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>

namespace omx::viewer {
namespace {

// The quantile of nearest-neighbour distances that sets the side: low, so
// that the crowded tenth of the drawing decides, not the typical spacing.
constexpr double SpacingQuantile = 0.1;
// The spacing is never below this share of the median nearest-neighbour
// distance: in a small drawing the low quantile is the closest pair itself,
// and one pair that a layout left nearly on top of each other would shrink
// every node to nothing.
constexpr double MedianFloorShare = 1.0 / 3.0;
// Node side as a share of that spacing, and edge width as a share of the side.
constexpr double SideShare = 0.5;
constexpr double WidthShare = 0.15;

// The distinct places of a drawing, as nanoflann reads a point set.
struct Places {
  std::vector<QPointF> points;
  std::size_t kdtree_get_point_count() const { return points.size(); }
  double kdtree_get_pt(std::size_t i, std::size_t dimension) const {
    return dimension == 0 ? points[i].x() : points[i].y();
  }
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    return false;
  }
};
using PlaceTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Places>, Places, 2, std::uint32_t>;
constexpr std::uint32_t NoIndex = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t LeafSize = 16;

} // namespace

std::vector<double> DrawingSizes::nearestNeighbourDistances(const std::vector<QPointF>& positions) {
  const std::size_t count = positions.size();
  std::vector<double> nearest(count, std::numeric_limits<double>::infinity());
  // Sorted by place, the positions that coincide lie side by side: each of
  // them is 0 away from the next, and only one of each place goes into the
  // tree. A tree of coinciding points is no faster than a pair-by-pair search.
  struct Placed {
    double x;
    double y;
    std::uint32_t index;
  };
  std::vector<Placed> placed;
  placed.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (std::isfinite(positions[i].x()) && std::isfinite(positions[i].y()))
      placed.push_back({positions[i].x(), positions[i].y(), static_cast<std::uint32_t>(i)});
  std::sort(placed.begin(), placed.end(),
            [](const Placed& a, const Placed& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  Places places;
  std::vector<std::uint32_t> alone; // per place: the position's index, or NoIndex when shared
  for (std::size_t k = 0; k < placed.size();) {
    std::size_t end = k + 1;
    while (end < placed.size() && placed[end].x == placed[k].x && placed[end].y == placed[k].y)
      ++end;
    places.points.emplace_back(placed[k].x, placed[k].y);
    if (end - k == 1) {
      alone.push_back(placed[k].index);
    } else {
      alone.push_back(NoIndex);
      for (std::size_t m = k; m < end; ++m)
        nearest[placed[m].index] = 0.0;
    }
    k = end;
  }
  placed = std::vector<Placed>();
  if (places.points.size() < 2)
    return nearest;

  PlaceTree tree(2, places, nanoflann::KDTreeSingleIndexAdaptorParams(LeafSize));
  // In the tree's own order, neighbouring queries walk the same leaves.
  std::uint32_t found[2];
  double squared[2];
  for (const std::uint32_t place : tree.vAcc) {
    const std::uint32_t index = alone[place];
    if (index == NoIndex)
      continue;
    const QPointF& p = places.points[place];
    const double query[2] = {p.x(), p.y()};
    // The place itself comes first, 0 away; the other places are further.
    tree.knnSearch(query, 2, found, squared);
    const QPointF& q = places.points[found[0] == place ? found[1] : found[0]];
    nearest[index] = std::hypot(q.x() - p.x(), q.y() - p.y());
  }
  return nearest;
}

DrawingSizes::Sizes DrawingSizes::forPositions(const std::vector<QPointF>& positions) {
  std::vector<double> distances = nearestNeighbourDistances(positions);
  // Duplicates say nothing about spacing; lone positions neither.
  distances.erase(std::remove_if(distances.begin(), distances.end(),
                                 [](double d) { return !(d > 0.0) || std::isinf(d); }),
                  distances.end());
  Sizes sizes;
  if (distances.empty())
    return sizes;
  const auto at = distances.begin() + static_cast<std::ptrdiff_t>(SpacingQuantile * (distances.size() - 1));
  std::nth_element(distances.begin(), at, distances.end());
  const double low = *at;
  const auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
  std::nth_element(at, middle, distances.end());
  sizes.nodeSide = std::max(low, MedianFloorShare * *middle) * SideShare;
  sizes.edgeWidth = sizes.nodeSide * WidthShare;
  return sizes;
}

void DrawingSizes::apply(Graph* graph) {
  auto* layout = graph->getProperty<LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY);
  std::vector<QPointF> positions;
  positions.reserve(graph->numberOfNodes());
  Iterator<node>* nodes = graph->getNodeIterator();
  while (nodes->hasNext()) {
    const Coord c = layout->getNodeValue(nodes->next());
    positions.emplace_back(c.x, c.y);
  }
  delete nodes;
  const Sizes sizes = forPositions(positions);
  const auto sizeOf = [](double s) {
    const float f = static_cast<float>(s);
    return Size{f, f, f};
  };
  auto* size = graph->getProperty<SizeProperty>(GlGraphInputData::SIZE_PROPERTY);
  size->setAllNodeValue(sizeOf(sizes.nodeSide));
  size->setAllEdgeValue(sizeOf(sizes.edgeWidth));
}

} // namespace omx::viewer
