#include "RealGraph.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineF>
#include <QRectF>
#include <QSaveFile>
#include <QString>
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
#include "GraphLayout.h"
#include "StableRandom.h"

namespace {

// Keys of the pseudo-random values, one range per use.
constexpr std::uint64_t XKey = 1ull << 40, YKey = 2ull << 40, PickKey = 3ull << 40,
                        MetricKey = 5ull << 40, FrameKey = 6ull << 40;

constexpr float NodeSide = 0.4f;
constexpr float EdgeWidth = 0.1f;
// The share of the scene's box that a deep view shows.
constexpr double DeepShare = 1e-4;

// The positions file of a Barabasi-Albert graph: a header (magic, version,
// node and edge counts, a fingerprint of the edges and one of the layout),
// the layout's x and y of every node as floats, and a checksum of those.
constexpr quint32 PositionsMagic = 0x4f424150; // "OBAP"
constexpr quint32 PositionsVersion = 1;
// The layout is fingerprinted by its positions for a small graph of the same
// kind, above GraphLayout's threshold for its grid variant: a change to its
// algorithm or settings makes the kept files stale.
constexpr unsigned ProbeNodes = 400;

double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0.0, resident = 0.0;
  if (!(statm >> pages >> resident))
    return 0.0;
  return resident * 4096.0;
}

// FNV-1a over 32-bit words.
struct Fingerprint {
  quint64 value = 14695981039346656037ull;
  void add(quint32 word) {
    for (int shift = 0; shift < 32; shift += 8) {
      value ^= (word >> shift) & 0xffu;
      value *= 1099511628211ull;
    }
  }
};

quint64 fingerprintOf(const std::vector<std::pair<int, int>>& links) {
  Fingerprint f;
  for (const auto& link : links) {
    f.add(static_cast<quint32>(link.first));
    f.add(static_cast<quint32>(link.second));
  }
  return f.value;
}

quint64 checksumOf(const std::vector<float>& xy) {
  Fingerprint f;
  for (float v : xy) {
    quint32 word;
    std::memcpy(&word, &v, sizeof word);
    f.add(word);
  }
  return f.value;
}

QString positionsPath(unsigned nodes) {
  return QCoreApplication::applicationDirPath() + QString("/../bench/data/ba_%1.positions").arg(nodes);
}

// The x and y of every node kept at path for this graph; nothing when the
// file is missing, of another version or graph, cut short or damaged.
std::optional<std::vector<float>> readPositions(const QString& path, unsigned nodes, unsigned edges,
                                                quint64 fingerprint, quint64 layoutFingerprint) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  QDataStream in(&file);
  in.setVersion(QDataStream::Qt_5_15);
  in.setFloatingPointPrecision(QDataStream::SinglePrecision);
  quint32 magic = 0, version = 0, nodeCount = 0, edgeCount = 0;
  quint64 graph = 0, layout = 0;
  in >> magic >> version >> nodeCount >> edgeCount >> graph >> layout;
  if (in.status() != QDataStream::Ok || magic != PositionsMagic || version != PositionsVersion ||
      nodeCount != nodes || edgeCount != edges || graph != fingerprint || layout != layoutFingerprint)
    return std::nullopt;
  const qint64 payload = 2 * static_cast<qint64>(nodes) * static_cast<qint64>(sizeof(float));
  if (file.size() != file.pos() + payload + static_cast<qint64>(sizeof(quint64)))
    return std::nullopt;
  std::vector<float> xy(2 * static_cast<std::size_t>(nodes));
  for (float& v : xy)
    in >> v;
  quint64 checksum = 0;
  in >> checksum;
  if (in.status() != QDataStream::Ok || checksum != checksumOf(xy) ||
      !std::all_of(xy.begin(), xy.end(), [](float v) { return std::isfinite(v); }))
    return std::nullopt;
  return xy;
}

// Writes the file whole or not at all; false when it could not.
bool writePositions(const QString& path, unsigned edges, quint64 fingerprint, quint64 layoutFingerprint,
                    const std::vector<float>& xy) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  QDataStream out(&file);
  out.setVersion(QDataStream::Qt_5_15);
  out.setFloatingPointPrecision(QDataStream::SinglePrecision);
  out << PositionsMagic << PositionsVersion << static_cast<quint32>(xy.size() / 2) << static_cast<quint32>(edges)
      << fingerprint << layoutFingerprint;
  for (float v : xy)
    out << v;
  out << checksumOf(xy);
  return out.status() == QDataStream::Ok && file.commit();
}

// Preferential attachment with two edges per new node, from a triangle.
RealGraph::BarabasiAlbertLinks barabasiAlbertLinks(unsigned nodes) {
  RealGraph::BarabasiAlbertLinks links;
  links.reserve(2u * nodes);
  // Every edge's two ends, once each: a uniform pick from it is a node picked
  // in proportion to its degree.
  std::vector<unsigned> ends;
  ends.reserve(4u * nodes);
  const auto link = [&](unsigned a, unsigned b) {
    links.emplace_back(static_cast<int>(a), static_cast<int>(b));
    ends.push_back(a);
    ends.push_back(b);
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
  return links;
}

// GraphLayout's positions for count nodes joined by links, as floats: the
// viewer's layout as it runs there, at every size (Fruchterman-Reingold's
// grid variant, 500 rounds, seed 20211). At 1M nodes that takes about
// 3 1/4 min on one core. Fewer rounds leave it unsettled: at 100 or 200
// rounds (42 s, 86 s) about 95 % of the nodes have a neighbour closer than a
// node's side once scaled, against 74 % at 500, so the whole layout is run,
// once, and kept.
std::vector<float> laidOut(unsigned count, const RealGraph::BarabasiAlbertLinks& links) {
  const std::vector<QPointF> positions =
      omx::viewer::GraphLayout::compute(static_cast<int>(count), links).value_or(std::vector<QPointF>());
  std::vector<float> xy(2 * static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < positions.size(); ++i) {
    xy[2 * i] = static_cast<float>(positions[i].x());
    xy[2 * i + 1] = static_cast<float>(positions[i].y());
  }
  return xy;
}

quint64 layoutFingerprint() {
  static const quint64 value = checksumOf(laidOut(ProbeNodes, barabasiAlbertLinks(ProbeNodes)));
  return value;
}

// GraphLayout's positions of the graph, read from the build folder or, the
// first time, computed and kept there. Scaled to one node per unit area of
// their bounding box, centred on the origin.
std::vector<QPointF> barabasiAlbertPositions(unsigned nodes, const RealGraph::BarabasiAlbertLinks& links) {
  const QString path = positionsPath(nodes);
  const quint64 fingerprint = fingerprintOf(links);
  const auto edges = static_cast<unsigned>(links.size());
  std::optional<std::vector<float>> xy = readPositions(path, nodes, edges, fingerprint, layoutFingerprint());
  if (!xy) {
    std::fprintf(stderr, "Laying out the Barabasi-Albert graph of %u nodes, once, into %s ...\n", nodes,
                 qPrintable(QDir::cleanPath(path)));
    const auto begin = std::chrono::steady_clock::now();
    // Kept as floats, and used as read back, so that the first run draws
    // what later runs draw.
    xy = laidOut(nodes, links);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::fprintf(stderr, "  laid out in %.1f s\n", seconds);
    if (!writePositions(path, edges, fingerprint, layoutFingerprint(), *xy))
      std::fprintf(stderr, "  could not write %s: it is laid out again next run\n", qPrintable(path));
  }

  // By hand: QRectF's union passes over rectangles of no size, as points are.
  double left = (*xy)[0], right = left, top = (*xy)[1], bottom = top;
  for (std::size_t i = 0; i < nodes; ++i) {
    left = std::min(left, static_cast<double>((*xy)[2 * i]));
    right = std::max(right, static_cast<double>((*xy)[2 * i]));
    top = std::min(top, static_cast<double>((*xy)[2 * i + 1]));
    bottom = std::max(bottom, static_cast<double>((*xy)[2 * i + 1]));
  }
  const QRectF box(QPointF(left, top), QPointF(right, bottom));
  const double area = box.width() * box.height();
  const double scale = area > 0.0 ? std::sqrt(nodes / area) : 1.0;
  std::vector<QPointF> positions(nodes);
  for (std::size_t i = 0; i < nodes; ++i)
    positions[i] = (QPointF((*xy)[2 * i], (*xy)[2 * i + 1]) - box.center()) * scale;
  return positions;
}

} // namespace

RealGraph::RealGraph(Kind kind, unsigned nodes) : kind_(kind), graph_(omx::newGraph()) {
  nodes = std::max(nodes, 4u);
  // The layout's scratch memory is not the graph's: positions first.
  BarabasiAlbertLinks links;
  std::vector<QPointF> positions;
  if (kind == Kind::BarabasiAlbert) {
    links = barabasiAlbertLinks(nodes);
    positions = barabasiAlbertPositions(nodes, links);
  }
  const double before = residentBytes();
  if (kind == Kind::RandomGeometric)
    buildRandomGeometric(nodes);
  else
    buildBarabasiAlbert(links, positions);
  links = {};
  positions = {};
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

void RealGraph::buildBarabasiAlbert(const BarabasiAlbertLinks& links, const std::vector<QPointF>& positions) {
  auto* layout = graph_->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  for (const QPointF& p : positions)
    layout->setNodeValue(graph_->addNode(),
                         omx::Coord{static_cast<float>(p.x()), static_cast<float>(p.y()), 0.0f});
  for (const auto& link : links)
    graph_->addEdge(omx::node(link.first), omx::node(link.second));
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

namespace {

// Whether the segment a-b meets r: the segment itself, not its bounding
// box, which for the long edges of a laid-out graph meets far more views
// than the edge does.
bool segmentMeets(const omx::Coord& a, const omx::Coord& b, const QRectF& r) {
  const QPointF from(a.x, a.y), to(b.x, b.y);
  if (r.contains(from) || r.contains(to))
    return true;
  // Both ends outside: it meets the rectangle only across one of its sides.
  const QLineF segment(from, to);
  const QLineF sides[] = {QLineF(r.topLeft(), r.topRight()), QLineF(r.topRight(), r.bottomRight()),
                          QLineF(r.bottomRight(), r.bottomLeft()), QLineF(r.bottomLeft(), r.topLeft())};
  for (const QLineF& side : sides)
    if (segment.intersects(side, nullptr) == QLineF::BoundedIntersection)
      return true;
  return false;
}

} // namespace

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
    in += segmentMeets(a, b, view.adjusted(-halfEdge, -halfEdge, halfEdge, halfEdge));
  }
  return static_cast<double>(in) / elementCount();
}

const char* RealGraph::name(View view) {
  switch (view) {
  case View::Fitted:
    return "fitted";
  case View::Zoomed:
    return "zoomed";
  case View::Deep:
    return "deep";
  }
  return "";
}

const RealGraph::Framing& RealGraph::framing(View view, const omx::Camera& fitted, const QSizeF& viewport) {
  std::unique_ptr<Framing>& known = framings_[static_cast<int>(view)];
  if (known)
    return *known;
  omx::Camera camera = fitted;
  const QPointF offCentre = fitted.center() + QPointF(fitted.sceneBox().width() / 4.0, 0.0);
  if (view == View::Zoomed) {
    camera.setCenter(offCentre);
    // The share in view falls as the zoom grows: bisection on its logarithm.
    double low = 0.0, high = std::log(1e4);
    for (int i = 0; i < 24; ++i) {
      const double middle = (low + high) / 2.0;
      camera.setZoom(fitted.zoom() * std::exp(middle));
      (shareInView(camera, viewport) > 0.01 ? low : high) = middle;
    }
    camera.setZoom(fitted.zoom() * std::exp((low + high) / 2.0));
  } else if (view == View::Deep) {
    const auto* layout = graph_->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
    QPointF nearest = offCentre;
    double best = std::numeric_limits<double>::infinity();
    for (unsigned i = 0; i < nodeCount(); ++i) {
      const omx::Coord& c = layout->getNodeValue(omx::node(i));
      const double d = std::hypot(c.x - offCentre.x(), c.y - offCentre.y());
      if (d < best) {
        best = d;
        nearest = QPointF(c.x, c.y);
      }
    }
    camera.setCenter(nearest);
    // The view's area in the world falls with the square of the zoom.
    const QRectF shown = fitted.worldToScreen(viewport).inverted().mapRect(QRectF(QPointF(0.0, 0.0), viewport));
    const QRectF scene = fitted.sceneBox();
    camera.setZoom(fitted.zoom() *
                   std::sqrt(shown.width() * shown.height() / (DeepShare * scene.width() * scene.height())));
  }
  known = std::make_unique<Framing>(Framing{camera.center(), camera.zoom(), shareInView(camera, viewport)});
  return *known;
}
