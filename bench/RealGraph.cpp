#include "RealGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include <QRectF>
#include <QTransform>
#include <QtGlobal>

#include <ormel/Camera.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "BenchGraph.h"
#include "StableRandom.h"

namespace {


// Keys of the pseudo-random values, one range per use.
constexpr std::uint64_t XKey = 1ull << 40, YKey = 2ull << 40, PickKey = 3ull << 40,
                        RadiusKey = 4ull << 40, MetricKey = 5ull << 40, FrameKey = 6ull << 40;

constexpr float NodeSide = 0.4f;
constexpr float EdgeWidth = 0.1f;

double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0.0, resident = 0.0;
  if (!(statm >> pages >> resident))
    return 0.0;
  return resident * 4096.0;
}

} // namespace

RealGraph::RealGraph(Kind kind, unsigned nodes) : kind_(kind), graph_(omx::newGraph()) {
  const double before = residentBytes();
  nodes = std::max(nodes, 4u);
  if (kind == Kind::RandomGeometric)
    buildRandomGeometric(nodes);
  else
    buildBarabasiAlbert(nodes);
  makeDrawable();
  const double after = residentBytes();
  if (before > 0.0 && after > before)
    bytesPerElement_ = (after - before) / elementCount();
}

RealGraph& RealGraph::shared(Kind kind, unsigned nodes) {
  static std::map<std::pair<Kind, unsigned>, std::unique_ptr<RealGraph>> graphs;
  std::unique_ptr<RealGraph>& g = graphs[{kind, nodes}];
  if (!g)
    g = std::make_unique<RealGraph>(kind, nodes);
  return *g;
}

const char* RealGraph::name(Kind kind) {
  return kind == Kind::RandomGeometric ? "RandomGeometric" : "BarabasiAlbert";
}

void RealGraph::buildRandomGeometric(unsigned nodes) {
  auto* layout = graph_->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  const double side = std::sqrt(static_cast<double>(nodes));
  const double radius = std::sqrt(4.0 / M_PI);
  std::vector<omx::Coord> at(nodes);
  for (unsigned i = 0; i < nodes; ++i) {
    at[i] = omx::Coord{static_cast<float>(stableUnit(XKey + i) * side),
                       static_cast<float>(stableUnit(YKey + i) * side), 0.0f};
    layout->setNodeValue(graph_->addNode(), at[i]);
  }

  // Cells of the radius's side: the neighbours of a node lie in its cell and
  // the eight around it.
  const int cells = std::max(1, static_cast<int>(side / radius));
  const double cellSide = side / cells;
  const auto cellOf = [&](float v) { return std::min(cells - 1, static_cast<int>(v / cellSide)); };
  std::vector<unsigned> start(static_cast<std::size_t>(cells) * cells + 1, 0);
  for (const omx::Coord& c : at)
    ++start[static_cast<std::size_t>(cellOf(c.y)) * cells + cellOf(c.x) + 1];
  for (std::size_t k = 1; k < start.size(); ++k)
    start[k] += start[k - 1];
  std::vector<unsigned> members(nodes);
  std::vector<unsigned> fill(start.begin(), start.end() - 1);
  for (unsigned i = 0; i < nodes; ++i)
    members[fill[static_cast<std::size_t>(cellOf(at[i].y)) * cells + cellOf(at[i].x)]++] = i;

  const double r2 = radius * radius;
  for (unsigned i = 0; i < nodes; ++i) {
    const int cx = cellOf(at[i].x), cy = cellOf(at[i].y);
    for (int y = std::max(0, cy - 1); y <= std::min(cells - 1, cy + 1); ++y) {
      for (int x = std::max(0, cx - 1); x <= std::min(cells - 1, cx + 1); ++x) {
        const std::size_t cell = static_cast<std::size_t>(y) * cells + x;
        for (unsigned k = start[cell]; k < start[cell + 1]; ++k) {
          const unsigned j = members[k];
          if (j <= i)
            continue;
          const double dx = at[j].x - at[i].x, dy = at[j].y - at[i].y;
          if (dx * dx + dy * dy < r2)
            graph_->addEdge(omx::node(i), omx::node(j));
        }
      }
    }
  }
}

void RealGraph::buildBarabasiAlbert(unsigned nodes) {
  for (unsigned i = 0; i < nodes; ++i)
    graph_->addNode();
  // Every edge's two ends, once each: a uniform pick from it is a node picked
  // in proportion to its degree.
  std::vector<unsigned> ends;
  ends.reserve(4u * nodes);
  std::vector<std::vector<unsigned>> neighbours(nodes);
  const auto link = [&](unsigned a, unsigned b) {
    graph_->addEdge(omx::node(a), omx::node(b));
    ends.push_back(a);
    ends.push_back(b);
    neighbours[a].push_back(b);
    neighbours[b].push_back(a);
  };
  link(0, 1);
  link(1, 2);
  link(2, 0);
  std::uint64_t pick = PickKey;
  for (unsigned v = 3; v < nodes; ++v) {
    const unsigned first = ends[stableMix(pick++) % ends.size()];
    unsigned second = first;
    while (second == first)
      second = ends[stableMix(pick++) % ends.size()];
    link(v, first);
    link(v, second);
  }

  // Rings around node 0, the oldest hub: breadth-first levels, each node
  // after its parent in angle, so that a parent's children lie near it.
  std::vector<unsigned> order;
  order.reserve(nodes);
  std::vector<char> seen(nodes, 0);
  std::vector<std::size_t> levelStart{0};
  order.push_back(0);
  seen[0] = 1;
  for (std::size_t begin = 0; begin < order.size();) {
    const std::size_t end = order.size();
    for (std::size_t k = begin; k < end; ++k)
      for (unsigned w : neighbours[order[k]])
        if (!seen[w]) {
          seen[w] = 1;
          order.push_back(w);
        }
    levelStart.push_back(end);
    begin = end;
  }
  auto* layout = graph_->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  for (std::size_t level = 0; level + 1 < levelStart.size(); ++level) {
    const std::size_t first = levelStart[level], last = levelStart[level + 1];
    const double count = static_cast<double>(last - first);
    for (std::size_t k = first; k < last; ++k) {
      const unsigned n = order[k];
      // One node per unit area: the disc of the levels up to this one has
      // the area of their node count.
      const double area = first + stableUnit(RadiusKey + n) * count;
      const double r = std::sqrt(area / M_PI);
      const double angle = 2.0 * M_PI * (static_cast<double>(k - first) + 0.5) / count;
      layout->setNodeValue(omx::node(n), omx::Coord{static_cast<float>(r * std::cos(angle)),
                                                    static_cast<float>(r * std::sin(angle)), 0.0f});
    }
  }
}

void RealGraph::makeDrawable() {
  const std::vector<std::string>& nodeSheets = BenchGraph::nodeSheets();
  const std::vector<std::string>& edgeSheets = BenchGraph::edgeSheets();
  auto* layout = graph_->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* size = graph_->getLocalProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
  auto* texture = graph_->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  auto* frame =
      graph_->getLocalProperty<omx::IntegerProperty>(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY);
  metric_ = graph_->getLocalProperty<omx::DoubleProperty>("metric");

  // Sheets shared by the elements of a region, as real graphs tend to share
  // a texture among neighbours; frames and metric values vary per element.
  const auto region = [](const omx::Coord& c) {
    return static_cast<unsigned>(static_cast<int>(std::floor(c.x / 12.0f)) +
                                 static_cast<int>(std::floor(c.y / 12.0f)) + (1 << 20));
  };
  for (unsigned i = 0; i < nodeCount(); ++i) {
    const omx::node n(i);
    size->setNodeValue(n, omx::Size{NodeSide, NodeSide, NodeSide});
    texture->setNodeValue(n, nodeSheets[region(layout->getNodeValue(n)) % nodeSheets.size()]);
    frame->setNodeValue(n, -static_cast<int>(stableMix(FrameKey + i) % 16));
    metric_->setNodeValue(n, stableUnit(MetricKey + i));
  }
  for (unsigned i = 0; i < edgeCount(); ++i) {
    const omx::edge e(i);
    size->setEdgeValue(e, omx::Size{EdgeWidth, EdgeWidth, EdgeWidth});
    texture->setEdgeValue(e, edgeSheets[region(layout->getNodeValue(graph_->source(e))) % edgeSheets.size()]);
    frame->setEdgeValue(e, -static_cast<int>(stableMix(FrameKey + (1ull << 32) + i) % 16));
    metric_->setEdgeValue(e, stableUnit(MetricKey + (1ull << 32) + i));
  }
}

double RealGraph::shareInView(const omx::Camera& camera, const QSizeF& viewport) const {
  const QTransform toWorld = camera.worldToScreen(viewport).inverted();
  const QRectF view = toWorld.mapRect(QRectF(QPointF(0.0, 0.0), viewport));
  const auto* layout = graph_->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  std::size_t in = 0;
  const double halfNode = NodeSide / 2.0, halfEdge = EdgeWidth / 2.0;
  for (unsigned i = 0; i < nodeCount(); ++i) {
    const omx::Coord& c = layout->getNodeValue(omx::node(i));
    in += c.x + halfNode >= view.left() && c.x - halfNode <= view.right() && c.y + halfNode >= view.top() &&
          c.y - halfNode <= view.bottom();
  }
  for (unsigned i = 0; i < edgeCount(); ++i) {
    const auto& ends = graph_->getEnds(omx::edge(i));
    const omx::Coord& a = layout->getNodeValue(ends.first);
    const omx::Coord& b = layout->getNodeValue(ends.second);
    in += std::max(a.x, b.x) + halfEdge >= view.left() && std::min(a.x, b.x) - halfEdge <= view.right() &&
          std::max(a.y, b.y) + halfEdge >= view.top() && std::min(a.y, b.y) - halfEdge <= view.bottom();
  }
  return static_cast<double>(in) / elementCount();
}

const RealGraph::Framing& RealGraph::framing(bool zoomedIn, const omx::Camera& fitted,
                                             const QSizeF& viewport) {
  std::unique_ptr<Framing>& known = framings_[zoomedIn ? 1 : 0];
  if (known)
    return *known;
  omx::Camera camera = fitted;
  if (zoomedIn) {
    camera.setCenter(fitted.center() + QPointF(fitted.sceneBox().width() / 4.0, 0.0));
    // The share in view falls as the zoom grows: bisection on its logarithm.
    double low = 0.0, high = std::log(1e4);
    for (int i = 0; i < 24; ++i) {
      const double middle = (low + high) / 2.0;
      camera.setZoom(fitted.zoom() * std::exp(middle));
      (shareInView(camera, viewport) > 0.01 ? low : high) = middle;
    }
    camera.setZoom(fitted.zoom() * std::exp((low + high) / 2.0));
  }
  known = std::make_unique<Framing>(Framing{camera.center(), camera.zoom(), shareInView(camera, viewport)});
  return *known;
}
