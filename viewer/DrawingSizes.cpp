#include "DrawingSizes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>

namespace omx::viewer {
namespace {

// The quantile of nearest-neighbour distances that sets the side: low, so
// that the crowded tenth of the drawing decides, not the typical spacing.
constexpr double SpacingQuantile = 0.1;
// Node side as a share of that spacing, and edge width as a share of the side.
constexpr double SideShare = 0.5;
constexpr double WidthShare = 0.15;

} // namespace

std::vector<double> DrawingSizes::nearestNeighbourDistances(const std::vector<QPointF>& positions) {
  const std::size_t count = positions.size();
  std::vector<double> nearest(count, std::numeric_limits<double>::infinity());
  if (count < 2)
    return nearest;
  double minX = positions[0].x(), maxX = minX, minY = positions[0].y(), maxY = minY;
  for (const QPointF& p : positions) {
    minX = std::min(minX, p.x());
    maxX = std::max(maxX, p.x());
    minY = std::min(minY, p.y());
    maxY = std::max(maxY, p.y());
  }
  const double width = std::max(maxX - minX, 1e-12);
  const double height = std::max(maxY - minY, 1e-12);
  // About one position per cell on average.
  const double cell = std::max(std::sqrt(width * height / static_cast<double>(count)),
                               std::max(width, height) / 4096.0);
  const int columns = static_cast<int>(width / cell) + 1;
  const int rows = static_cast<int>(height / cell) + 1;
  const auto cellOf = [&](const QPointF& p) {
    const int cx = std::min(columns - 1, static_cast<int>((p.x() - minX) / cell));
    const int cy = std::min(rows - 1, static_cast<int>((p.y() - minY) / cell));
    return std::make_pair(cx, cy);
  };
  // Positions sorted by cell (counting sort): start[c] .. start[c + 1].
  std::vector<std::size_t> start(static_cast<std::size_t>(columns) * rows + 1, 0);
  std::vector<std::size_t> cellIndex(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto [cx, cy] = cellOf(positions[i]);
    cellIndex[i] = static_cast<std::size_t>(cy) * columns + cx;
    ++start[cellIndex[i] + 1];
  }
  for (std::size_t c = 1; c < start.size(); ++c)
    start[c] += start[c - 1];
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  std::vector<std::size_t> sorted(count);
  for (std::size_t i = 0; i < count; ++i)
    sorted[fill[cellIndex[i]]++] = i;

  for (std::size_t i = 0; i < count; ++i) {
    const QPointF& p = positions[i];
    const auto [cx, cy] = cellOf(p);
    double best = std::numeric_limits<double>::infinity();
    // Rings of cells outwards, until no closer position can lie further out.
    for (int ring = 0;; ++ring) {
      if (ring > columns && ring > rows)
        break;
      for (int y = cy - ring; y <= cy + ring; ++y) {
        if (y < 0 || y >= rows)
          continue;
        const bool edgeRow = y == cy - ring || y == cy + ring;
        for (int x = cx - ring; x <= cx + ring; x += edgeRow ? 1 : 2 * ring) {
          if (x >= 0 && x < columns) {
            const std::size_t c = static_cast<std::size_t>(y) * columns + x;
            for (std::size_t k = start[c]; k < start[c + 1]; ++k) {
              const std::size_t j = sorted[k];
              if (j != i)
                best = std::min(best, std::hypot(positions[j].x() - p.x(), positions[j].y() - p.y()));
            }
          }
          if (ring == 0)
            break;
        }
      }
      // Every position outside the rings searched so far is at least ring * cell away.
      if (best <= ring * cell)
        break;
    }
    nearest[i] = best;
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
  sizes.nodeSide = *at * SideShare;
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
