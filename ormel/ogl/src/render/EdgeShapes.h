#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QPointF>

class QColor;
class QPainter;

namespace omx {

class Graph;
class LayoutProperty;
struct edge;
struct node;

// The direction in which a node's self-loops stand out of it when nothing
// tells another: up and to the right (screen axes, y down).
constexpr QPointF DefaultLoopDirection(M_SQRT1_2, -M_SQRT1_2);

// For every node with a self-loop (without bends), the direction (a unit
// vector, world and screen axes alike) in which its loops stand out: the
// middle of the widest angle between its other edges as they leave it
// (toward the other end, or the edge's first bend), so that the loops cross
// as few of them as can be; DefaultLoopDirection when it has none. Empty
// when no node has a loop. One pass over the edges.
std::unordered_map<unsigned, QPointF> loopDirections(const Graph* graph, const LayoutProperty* layout);

// The edges of a graph that share both ends (in either direction) with
// another, and the self-loops of a node that has several, each with its
// rank among them, so that they are drawn apart, or drawn as few where they
// could not be told apart; and where each node's self-loops go. Rebuilt
// only when the graph or its set of edges changes, in time near linear in
// the number of edges, or, for the loops alone, when the layout changes
// while some node has a loop.
class ParallelEdges {
public:
  struct Place {
    int rank = 0;  // 0 .. count - 1, in edge id order
    int count = 1; // edges between the same two nodes (loops of the same node)
    bool reversed = false; // runs from the higher node id to the lower
  };

  void update(const Graph* graph, const LayoutProperty* layout);
  // True when update(graph, layout) would change nothing.
  bool isCurrent(const Graph* graph, const LayoutProperty* layout) const;
  // True when the groups of parallel edges are those of graph as it is.
  bool edgesCurrent(const Graph* graph) const;
  bool any() const { return !dense_.empty() || !sparse_.empty(); }
  // Place {0, 1} for an edge that has no parallel.
  Place find(edge e) const;
  // Where the self-loops of n stand out, as loopDirections() says.
  QPointF loopDirection(node n) const;

private:
  bool layoutIsCurrent(const LayoutProperty* layout) const;

  std::uint64_t graphId_ = 0;
  std::uint64_t edgeChanges_ = UINT64_MAX;
  // Only edges with parallels: by edge id when they are a good share of
  // the edges (a bundle of a million), else in a table.
  std::vector<Place> dense_;
  std::unordered_map<unsigned, Place> sparse_;
  // The layout the loops' directions were found in, and its state then.
  const LayoutProperty* layout_ = nullptr;
  std::uint64_t layoutNodeChanges_ = 0;
  std::uint64_t layoutEdgeChanges_ = 0;
  std::unordered_map<unsigned, QPointF> loops_;
};

// The parallel edges of a few graphs at a time, kept from picture to
// picture. The bands of one picture draw at once on several threads: the
// table is locked, a changed graph gets a new entry rather than a change of
// the one a running pass reads, and each pass holds its own.
class ParallelEdgesTable {
public:
  std::shared_ptr<const ParallelEdges> of(const Graph* graph, const LayoutProperty* layout);

private:
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<const ParallelEdges>> byGraph_;
};

// Bundles of up to this many parallel edges fan out in full, each curve
// ParallelSpread of the edge's length from the next, but never more than
// ParallelStepWidths of its thickness: between far nodes the curves stay
// close to the line instead of arching over the drawing. Larger bundles
// keep the spread of this many and draw what can be told apart within it.
constexpr int FannedEdges = 8;
constexpr double ParallelSpread = 0.15;
constexpr double ParallelStepWidths = 4.0;

// How an edge of a bundle is drawn between ends length pixels apart, as a
// curve of at least thickness pixels: its middle offset (pixels, to the left
// of the line) from the straight line, and whether it is drawn at all. In a
// bundle over FannedEdges the offsets are spread evenly over the capped
// spread and snapped to steps of at least a curve's thickness (and a pixel),
// and of the edges that fall on one step only the last, which was drawn on
// top of the others, is drawn: at most one curve per step.
struct BundleCurve {
  double offset = 0.0;
  bool drawn = true;
};
BundleCurve bundleCurve(const ParallelEdges::Place& place, double length, double thickness);

// The self-loops of one node all take the same shape: of more than
// FannedEdges, only the last FannedEdges are drawn, the others lying
// beneath them.
bool loopDrawn(const ParallelEdges::Place& place);

// Replaces the straight line points[0] -> points[1] by a gentle curve whose
// middle lies offset (pixels, to the left of the line's direction) away.
void bendLine(std::vector<QPointF>& points, double offset);

// Replaces points by a small loop of that diameter, touching the node drawn
// around centre with that radius on the side that direction (a unit
// vector) points to.
void loopPoints(std::vector<QPointF>& points, const QPointF& centre, double nodeRadius, double diameter,
                const QPointF& direction = DefaultLoopDirection);
// Where the middle of that loop lies, from the node's centre.
inline QPointF loopMiddle(double nodeRadius, double diameter, const QPointF& direction) {
  return direction * (nodeRadius + 0.3 * diameter);
}

// Arrowheads, all their measures here. A "viewArrow" value names the ends
// that get one: ArrowAtTarget, ArrowAtSource, or both.
constexpr int ArrowAtTarget = 1;
constexpr int ArrowAtSource = 2;
inline bool hasArrowhead(int arrow) { return (arrow & (ArrowAtTarget | ArrowAtSource)) != 0; }
// As long as ArrowThicknessShare edge widths or ArrowNodeShare of the node's
// side (the larger), at most ArrowEdgeShare of the edge's length, which is
// then also the farthest an arrowhead reaches beyond the edge's box; hidden
// below ArrowMinPixels. Its base is 2 * ArrowWidthShare of its length wide.
constexpr double ArrowThicknessShare = 4.0;
constexpr double ArrowNodeShare = 0.4;
constexpr double ArrowEdgeShare = 0.35;
constexpr double ArrowMinPixels = 3.0;
constexpr double ArrowWidthShare = 0.45;

// The length of an arrowhead on an edge of that thickness and length (all
// pixels) at a node drawn with that radius; under ArrowMinPixels when it is
// not drawn.
inline double arrowheadLength(double thickness, double nodeRadius, double edgeLength) {
  return std::min(std::max(ArrowThicknessShare * thickness, ArrowNodeShare * 2.0 * nodeRadius),
                  ArrowEdgeShare * edgeLength);
}

// Where the arrowhead at one end of an edge drawn through points goes: its
// tip where the line, followed from the other end, first reaches the rim of
// the node drawn radius around that end, and the line's direction there (a
// unit vector toward the end), so that the head of a curve points along the
// curve. False when the whole line lies within the rim.
bool arrowheadPlace(const std::vector<QPointF>& points, bool atTarget, double radius, QPointF* tip,
                    QPointF* along);

// Draws a filled arrowhead of that length whose tip is at tip, pointing away
// from from.
void drawArrowhead(QPainter& painter, const QPointF& tip, const QPointF& from, double length,
                   const QColor& colour);

} // namespace omx
