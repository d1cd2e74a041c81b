#include "EdgeShapes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QPolygonF>

#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>

namespace omx {
namespace {

constexpr int CurveSegments = 12;
constexpr int LoopSegments = 16;

} // namespace

std::unordered_map<unsigned, QPointF> loopDirections(const Graph* graph, const LayoutProperty* layout) {
  std::unordered_map<unsigned, QPointF> directions;
  if (!layout)
    return directions;
  // The nodes with loops, each with a slot for the angles of its other
  // edges: by node id in an array, since a node may have a million loops.
  constexpr int None = -1;
  std::vector<int> slotOf;
  std::vector<unsigned> slotNode;
  {
    std::unique_ptr<Iterator<edge>> it(graph->getEdgeIterator());
    while (it->hasNext()) {
      const edge e = it->next();
      const auto& ends = graph->getEnds(e);
      if (ends.first != ends.second || !layout->getEdgeValue(e).empty())
        continue;
      const unsigned id = ends.first.id;
      if (id >= slotOf.size())
        slotOf.resize(id + 1, None);
      if (slotOf[id] == None) {
        slotOf[id] = static_cast<int>(slotNode.size());
        slotNode.push_back(id);
      }
    }
  }
  if (slotNode.empty())
    return directions;
  std::vector<std::vector<double>> angles(slotNode.size());
  std::unique_ptr<Iterator<edge>> it(graph->getEdgeIterator());
  while (it->hasNext()) {
    const edge e = it->next();
    const auto& ends = graph->getEnds(e);
    if (ends.first == ends.second)
      continue;
    const std::vector<Coord>& bends = layout->getEdgeValue(e);
    // The way the edge leaves from, toward its next point.
    const auto leaves = [&](node from, const Coord& toward) {
      if (from.id >= slotOf.size() || slotOf[from.id] == None)
        return;
      const Coord& at = layout->getNodeValue(from);
      const double dx = toward.x - at.x, dy = toward.y - at.y;
      const double angle = std::atan2(dy, dx);
      if ((dx != 0.0 || dy != 0.0) && std::isfinite(angle))
        angles[slotOf[from.id]].push_back(angle);
    };
    leaves(ends.first, bends.empty() ? layout->getNodeValue(ends.second) : bends.front());
    leaves(ends.second, bends.empty() ? layout->getNodeValue(ends.first) : bends.back());
  }
  directions.reserve(slotNode.size());
  for (std::size_t slot = 0; slot < slotNode.size(); ++slot) {
    std::vector<double>& around = angles[slot];
    if (around.empty()) {
      directions.emplace(slotNode[slot], DefaultLoopDirection);
      continue;
    }
    std::sort(around.begin(), around.end());
    // The widest gap between neighbouring angles, the one across -pi
    // included; its middle.
    double widest = around.front() + 2.0 * M_PI - around.back();
    double middle = around.back() + widest / 2.0;
    for (std::size_t i = 1; i < around.size(); ++i) {
      const double gap = around[i] - around[i - 1];
      if (gap > widest) {
        widest = gap;
        middle = around[i - 1] + gap / 2.0;
      }
    }
    directions.emplace(slotNode[slot], QPointF(std::cos(middle), std::sin(middle)));
  }
  return directions;
}

bool ParallelEdges::layoutIsCurrent(const LayoutProperty* layout) const {
  // Without loops the layout decides nothing here.
  return loops_.empty() || (layout == layout_ && layout->nodeValueChanges() == layoutNodeChanges_ &&
                            layout->edgeValueChanges() == layoutEdgeChanges_);
}

bool ParallelEdges::edgesCurrent(const Graph* graph) const {
  return graph->uniqueId() == graphId_ && graph->edgeChanges() == edgeChanges_;
}

bool ParallelEdges::isCurrent(const Graph* graph, const LayoutProperty* layout) const {
  return edgesCurrent(graph) && layoutIsCurrent(layout);
}

QPointF ParallelEdges::loopDirection(node n) const {
  const auto it = loops_.find(n.id);
  return it == loops_.end() ? DefaultLoopDirection : it->second;
}

void ParallelEdges::update(const Graph* graph, const LayoutProperty* layout) {
  if (isCurrent(graph, layout))
    return;
  const bool groupsKept = edgesCurrent(graph);
  layout_ = layout;
  layoutNodeChanges_ = layout ? layout->nodeValueChanges() : 0;
  layoutEdgeChanges_ = layout ? layout->edgeValueChanges() : 0;
  loops_ = loopDirections(graph, layout);
  if (groupsKept)
    return;
  graphId_ = graph->uniqueId();
  edgeChanges_ = graph->edgeChanges();
  dense_.clear();
  dense_.shrink_to_fit();
  sparse_.clear();
  // Edges by unordered pair of ends (a loop's pair is its node twice):
  // sorted by pair, then by edge id, so that each run of one pair is a
  // group in id order. A sort of plain pairs, not a table of groups: a
  // million edges take a fraction of a second.
  std::vector<std::pair<std::uint64_t, unsigned>> byPair;
  byPair.reserve(graph->numberOfEdges());
  unsigned idBound = 0;
  std::unique_ptr<Iterator<edge>> it(graph->getEdgeIterator());
  while (it->hasNext()) {
    const edge e = it->next();
    const auto& ends = graph->getEnds(e);
    const unsigned low = std::min(ends.first.id, ends.second.id);
    const unsigned high = std::max(ends.first.id, ends.second.id);
    byPair.emplace_back(static_cast<std::uint64_t>(low) << 32 | high, e.id);
    idBound = std::max(idBound, e.id + 1);
  }
  std::sort(byPair.begin(), byPair.end());
  // How many edges lie in groups of more than one.
  std::size_t grouped = 0;
  for (std::size_t begin = 0; begin < byPair.size();) {
    std::size_t end = begin + 1;
    while (end < byPair.size() && byPair[end].first == byPair[begin].first)
      ++end;
    if (end - begin > 1)
      grouped += end - begin;
    begin = end;
  }
  if (grouped == 0)
    return;
  const bool dense = grouped * 4 >= idBound;
  if (dense)
    dense_.assign(idBound, Place());
  else
    sparse_.reserve(grouped);
  for (std::size_t begin = 0; begin < byPair.size();) {
    std::size_t end = begin + 1;
    while (end < byPair.size() && byPair[end].first == byPair[begin].first)
      ++end;
    if (end - begin > 1) {
      const unsigned low = static_cast<unsigned>(byPair[begin].first >> 32);
      for (std::size_t i = begin; i < end; ++i) {
        Place place;
        place.rank = static_cast<int>(i - begin);
        place.count = static_cast<int>(end - begin);
        place.reversed = graph->getEnds(edge(byPair[i].second)).first.id != low;
        if (dense)
          dense_[byPair[i].second] = place;
        else
          sparse_.emplace(byPair[i].second, place);
      }
    }
    begin = end;
  }
}

ParallelEdges::Place ParallelEdges::find(edge e) const {
  if (!dense_.empty())
    return e.id < dense_.size() ? dense_[e.id] : Place();
  const auto it = sparse_.find(e.id);
  return it == sparse_.end() ? Place() : it->second;
}

std::shared_ptr<const ParallelEdges> ParallelEdgesTable::of(const Graph* graph, const LayoutProperty* layout) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (byGraph_.size() > 8 && !byGraph_.count(graph->uniqueId()))
    byGraph_.clear();
  std::shared_ptr<const ParallelEdges>& entry = byGraph_[graph->uniqueId()];
  if (!entry || !entry->isCurrent(graph, layout)) {
    // A changed layout alone keeps the groups of the former entry, which
    // a running pass may still read: they are copied, not changed.
    auto fresh = entry && entry->edgesCurrent(graph) ? std::make_shared<ParallelEdges>(*entry)
                                                            : std::make_shared<ParallelEdges>();
    fresh->update(graph, layout);
    entry = std::move(fresh);
  }
  return entry;
}

BundleCurve bundleCurve(const ParallelEdges::Place& place, double length, double thickness) {
  BundleCurve curve;
  if (place.count < 2)
    return curve;
  // From one curve's middle to the next.
  const double apart = std::min(ParallelSpread * length, ParallelStepWidths * std::max(1.0, thickness));
  if (place.count <= FannedEdges) {
    curve.offset = (place.rank - (place.count - 1) / 2.0) * apart;
  } else {
    // The spread between the outer curves' middles, as FannedEdges have it,
    // in steps a curve apart: steps + 1 places.
    const double spread = (FannedEdges - 1) * apart;
    const double step = std::max(1.0, thickness);
    const std::int64_t last = place.count - 1;
    // No more steps than edges to fill them; an end at no number or at
    // infinity leaves the count as it is (and the curve out of every picture).
    const double fit = spread / step;
    const std::int64_t steps =
        std::max<std::int64_t>(1, fit < static_cast<double>(last) ? static_cast<std::int64_t>(fit) : last);
    // The step of rank r: r * steps / (count - 1), rounded, in integers so
    // that neighbours agree exactly.
    const auto stepOf = [&](std::int64_t rank) { return (2 * rank * steps + last) / (2 * last); };
    const std::int64_t at = stepOf(place.rank);
    curve.drawn = place.rank == last || stepOf(place.rank + 1) != at;
    curve.offset = (static_cast<double>(at) / static_cast<double>(steps) - 0.5) * spread;
  }
  // The same side for both directions of a pair.
  if (place.reversed)
    curve.offset = -curve.offset;
  return curve;
}

bool loopDrawn(const ParallelEdges::Place& place) {
  return place.rank >= place.count - FannedEdges;
}

void bendLine(std::vector<QPointF>& points, double offset) {
  const QPointF from = points.front();
  const QPointF to = points.back();
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  if (!(length > 0.0) || offset == 0.0)
    return;
  // Left of the direction, in screen coordinates (y down).
  const QPointF normal(d.y() / length, -d.x() / length);
  // A quadratic curve through the offset middle: its control point lies
  // twice as far out.
  const QPointF control = (from + to) / 2.0 + normal * (2.0 * offset);
  points.clear();
  for (int i = 0; i <= CurveSegments; ++i) {
    const double t = static_cast<double>(i) / CurveSegments;
    points.push_back((1 - t) * (1 - t) * from + 2 * (1 - t) * t * control + t * t * to);
  }
}

void loopPoints(std::vector<QPointF>& points, const QPointF& centre, double nodeRadius, double diameter,
                const QPointF& direction) {
  // The loop's centre out from the node that way, close enough that the
  // node (drawn after the edges) hides where the loop meets it; the loop
  // starts and ends on the node's side.
  const double r = diameter / 2.0;
  const QPointF middle = centre + loopMiddle(nodeRadius, diameter, direction);
  const double start = std::atan2(-direction.y(), -direction.x());
  points.clear();
  for (int i = 0; i <= LoopSegments; ++i) {
    const double angle = 2.0 * M_PI * i / LoopSegments + start;
    points.push_back(middle + QPointF(r * std::cos(angle), r * std::sin(angle)));
  }
}

bool arrowheadPlace(const std::vector<QPointF>& points, bool atTarget, double radius, QPointF* tip,
                    QPointF* along) {
  const std::size_t count = points.size();
  if (count < 2)
    return false;
  // Points numbered from the other end to this one.
  const auto at = [&](std::size_t i) -> const QPointF& { return atTarget ? points[i] : points[count - 1 - i]; };
  const QPointF& end = at(count - 1);
  for (std::size_t i = count - 1; i-- > 0;) {
    const QPointF& p = at(i);
    const QPointF& q = at(i + 1);
    const QPointF w = p - end;
    const double out = std::hypot(w.x(), w.y());
    if (out < radius)
      continue;
    const QPointF u = q - p;
    const double length = std::hypot(u.x(), u.y());
    if (!(length > 0.0))
      return false;
    *along = u / length;
    if (i + 2 == count) {
      // The last stretch runs into the centre: the rim lies radius before it.
      *tip = end - *along * radius;
      return true;
    }
    // The first point of p -> q at radius from the end: p + t (q - p) with
    // |w + t u| = radius, the smaller root, p lying outside.
    const double a = length * length;
    const double b = 2.0 * (u.x() * w.x() + u.y() * w.y());
    const double c = out * out - radius * radius;
    const double t = std::min(1.0, std::max(0.0, (-b - std::sqrt(std::max(0.0, b * b - 4.0 * a * c))) / (2.0 * a)));
    *tip = p + u * t;
    return true;
  }
  return false;
}

void drawArrowhead(QPainter& painter, const QPointF& tip, const QPointF& from, double length,
                   const QColor& colour) {
  const QPointF d = tip - from;
  const double norm = std::hypot(d.x(), d.y());
  if (!(norm > 0.0))
    return;
  const QPointF along = d / norm;
  const QPointF across(-along.y(), along.x());
  const QPointF base = tip - along * length;
  const QPointF corners[] = {tip, base + across * (length * ArrowWidthShare), base - across * (length * ArrowWidthShare)};
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawPolygon(corners, 3);
  painter.restore();
}

} // namespace omx
