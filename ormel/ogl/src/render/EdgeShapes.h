#pragma once

#include <algorithm>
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
struct edge;

// The edges of a graph that share both ends (in either direction) with
// another, and the self-loops of a node that has several, each with its
// rank among them, so that they are drawn apart, or drawn as few where they
// could not be told apart. Rebuilt only when the graph or its set of edges
// changes, in time near linear in the number of edges.
class ParallelEdges {
public:
  struct Place {
    int rank = 0;  // 0 .. count - 1, in edge id order
    int count = 1; // edges between the same two nodes (loops of the same node)
    bool reversed = false; // runs from the higher node id to the lower
  };

  void update(const Graph* graph);
  // True when update(graph) would change nothing.
  bool isCurrent(const Graph* graph) const;
  bool any() const { return !dense_.empty() || !sparse_.empty(); }
  // Place {0, 1} for an edge that has no parallel.
  Place find(edge e) const;

private:
  std::uint64_t graphId_ = 0;
  std::uint64_t edgeChanges_ = UINT64_MAX;
  // Only edges with parallels: by edge id when they are a good share of
  // the edges (a bundle of a million), else in a table.
  std::vector<Place> dense_;
  std::unordered_map<unsigned, Place> sparse_;
};

// The parallel edges of a few graphs at a time, kept from picture to
// picture. The bands of one picture draw at once on several threads: the
// table is locked, a changed graph gets a new entry rather than a change of
// the one a running pass reads, and each pass holds its own.
class ParallelEdgesTable {
public:
  std::shared_ptr<const ParallelEdges> of(const Graph* graph);

private:
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<const ParallelEdges>> byGraph_;
};

// Bundles of up to this many parallel edges fan out in full, each curve
// ParallelSpread of the edge's length from the next; larger ones keep the
// spread of this many and draw what can be told apart within it.
constexpr int FannedEdges = 8;
constexpr double ParallelSpread = 0.15;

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
// around centre with that radius at its upper right.
void loopPoints(std::vector<QPointF>& points, const QPointF& centre, double nodeRadius, double diameter);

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
