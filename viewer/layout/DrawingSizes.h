#pragma once

#include <vector>

#include <QPointF>

namespace omx {
class Graph;
}

namespace omx::viewer {

// Node sides and edge widths for a laid-out graph whose file gave none,
// scaled to the local spacing of the drawing: a node's side is a share of a
// low quantile of the nearest-neighbour distances, so that crowded regions
// (around hubs, in dense parts) stay readable and nodes cover far less than
// half of the drawn area; never less than a share of their median, so that
// one pair lying nearly on each other does not shrink every node.
class DrawingSizes {
public:
  // Node side and edge width that suit these positions. Both are positive;
  // when no two distinct positions are there (one node, or all of them at
  // one point) the side is 1 and the width 0.2. Coinciding positions do not
  // count as crowding: they are left out of the quantile.
  struct Sizes {
    double nodeSide = 1.0;
    double edgeWidth = 0.2;
  };
  static Sizes forPositions(const std::vector<QPointF>& positions);

  // Distance from each position to its nearest other position (0 for a
  // duplicate; infinity when alone or not finite). Coinciding positions are
  // found by sorting, the others' neighbours through a k-d tree of the
  // distinct places: O(n log n) however the positions lie.
  static std::vector<double> nearestNeighbourDistances(const std::vector<QPointF>& positions);

  // Sets every node and edge of graph to the sizes that suit its "viewLayout".
  static void apply(Graph* graph);
};

} // namespace omx::viewer
