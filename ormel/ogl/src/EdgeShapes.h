#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QPointF>

class QColor;
class QPainter;

namespace omx {

class Graph;
struct edge;

// The edges of a graph that share both ends (in either direction) with
// another, each with its rank among them, so that they are drawn apart.
// Rebuilt only when the graph or its set of edges changes.
class ParallelEdges {
public:
  struct Place {
    int rank = 0;  // 0 .. count - 1, in edge id order
    int count = 1; // edges between the same two nodes
    bool reversed = false; // runs from the higher node id to the lower
  };

  void update(const Graph* graph);
  // True when update(graph) would change nothing.
  bool isCurrent(const Graph* graph) const;
  bool any() const { return !places_.empty(); }
  // Place {0, 1} for an edge that has no parallel.
  Place find(edge e) const;

private:
  std::uint64_t graphId_ = 0;
  std::uint64_t edgeChanges_ = UINT64_MAX;
  std::unordered_map<unsigned, Place> places_; // only edges with parallels
};

// Replaces the straight line points[0] -> points[1] by a gentle curve whose
// middle lies offset (pixels, to the left of the line's direction) away.
void bendLine(std::vector<QPointF>& points, double offset);

// Replaces points by a small loop of that diameter, touching the node drawn
// around centre with that radius at its upper right.
void loopPoints(std::vector<QPointF>& points, const QPointF& centre, double nodeRadius, double diameter);

// Draws a filled arrowhead of that length whose tip is at tip, pointing away
// from from.
void drawArrowhead(QPainter& painter, const QPointF& tip, const QPointF& from, double length,
                   const QColor& colour);

} // namespace omx
