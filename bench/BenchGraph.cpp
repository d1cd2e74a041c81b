#include "BenchGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtGlobal>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "StableRandom.h"

namespace {

constexpr int FrameSide = 32;

// One sheet of `frames` frames of FrameSide pixels, left to right or top to
// bottom: a disc whose colour and size change from frame to frame, with a
// spoke that turns, on a transparent ground.
QImage makeSheet(int frames, bool horizontal, int hueBase) {
  const QSize size = horizontal ? QSize(FrameSide * frames, FrameSide) : QSize(FrameSide, FrameSide * frames);
  QImage sheet(size, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::transparent);
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (int i = 0; i < frames; ++i) {
    const QPointF origin = horizontal ? QPointF(i * FrameSide, 0) : QPointF(0, i * FrameSide);
    const QPointF centre = origin + QPointF(FrameSide / 2.0, FrameSide / 2.0);
    const double radius = FrameSide * (0.3 + 0.15 * i / frames);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hueBase + 360 * i / frames) % 360, 200, 230));
    painter.drawEllipse(centre, radius, radius);
    const double angle = 2.0 * M_PI * i / frames;
    painter.setPen(QPen(Qt::black, 2.0));
    painter.drawLine(centre, centre + QPointF(std::cos(angle), std::sin(angle)) * radius);
  }
  return sheet;
}

// Node and edge sheets of 4 to 16 frames, both orientations, written once
// into a folder that lives until the program ends; the renderer reads them
// by path, as it reads any user's textures.
struct SpriteSheets {
  QTemporaryDir folder;
  std::vector<std::string> nodePaths;
  std::vector<std::string> edgePaths;

  SpriteSheets() {
    if (!folder.isValid())
      qFatal("Cannot make a temporary folder for the sprite sheets");
    const struct {
      const char* name;
      int frames;
      bool horizontal;
      int hue;
      bool forEdges;
    } sheets[] = {
        {"node_h8.png", 8, true, 0, false},    {"node_v6.png", 6, false, 60, false},
        {"node_h12.png", 12, true, 120, false}, {"node_v16.png", 16, false, 180, false},
        {"edge_h8.png", 8, true, 240, true},   {"edge_v4.png", 4, false, 300, true},
    };
    for (const auto& s : sheets) {
      const QString path = folder.filePath(QString::fromLatin1(s.name));
      if (!makeSheet(s.frames, s.horizontal, s.hue).save(path))
        qFatal("Cannot write %s", qPrintable(path));
      (s.forEdges ? edgePaths : nodePaths).push_back(path.toStdString());
    }
  }

  static const SpriteSheets& instance() {
    static const SpriteSheets sheets;
    return sheets;
  }
};

} // namespace

BenchGraph::BenchGraph(unsigned nodes) : graph_(omx::newGraph()) {
  nodes = std::max(nodes, 4u);
  columns_ = std::max(2u, static_cast<unsigned>(std::lround(std::sqrt(nodes * 1.6))));
  for (unsigned i = 0; i < nodes; ++i)
    graph_->addNode();

  // Two edges per node, each to a lattice neighbour: right and down where
  // there is one, else a diagonal or backward neighbour, so that no edge
  // crosses the drawing.
  const long cols = columns_;
  const auto at = [&](long r, long c) -> long {
    if (r < 0 || c < 0 || c >= cols)
      return -1;
    const long index = r * cols + c;
    return index < static_cast<long>(nodes) ? index : -1;
  };
  for (long i = 0; i < static_cast<long>(nodes); ++i) {
    const long r = i / cols;
    const long c = i % cols;
    const long across[] = {at(r, c + 1), at(r + 1, c - 1), at(r - 1, c - 1), at(r - 1, c)};
    const long down[] = {at(r + 1, c), at(r - 1, c + 1), at(r - 1, c - 1), at(r, c - 1)};
    for (const long* candidates : {across, down}) {
      for (int k = 0; k < 4; ++k) {
        if (candidates[k] >= 0) {
          graph_->addEdge(omx::node(static_cast<unsigned>(i)),
                          omx::node(static_cast<unsigned>(candidates[k])));
          break;
        }
      }
    }
  }

  metric_ = graph_->getLocalProperty<omx::DoubleProperty>("metric");
  for (unsigned i = 0; i < nodes; ++i)
    metric_->setNodeValue(omx::node(i), stableUnit(i));
  for (unsigned i = 0; i < graph_->numberOfEdges(); ++i)
    metric_->setEdgeValue(omx::edge(i), stableUnit(0x100000000ull + i));
}

BenchGraph& BenchGraph::shared(unsigned nodes) {
  static std::map<unsigned, std::unique_ptr<BenchGraph>> graphs;
  std::unique_ptr<BenchGraph>& g = graphs[nodes];
  if (!g)
    g = std::make_unique<BenchGraph>(nodes);
  return *g;
}

const std::vector<std::string>& BenchGraph::nodeSheets() {
  return SpriteSheets::instance().nodePaths;
}

const std::vector<std::string>& BenchGraph::edgeSheets() {
  return SpriteSheets::instance().edgePaths;
}

void BenchGraph::makeDrawable() {
  if (drawable_)
    return;
  drawable_ = true;
  const SpriteSheets& sheets = SpriteSheets::instance();
  auto* layout =
      graph_->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* size = graph_->getLocalProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
  auto* texture =
      graph_->getLocalProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  auto* frame = graph_->getLocalProperty<omx::IntegerProperty>(
      omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY);

  // Sheets in blocks of the lattice, as real graphs tend to share a texture
  // among neighbours; frames vary per element.
  for (unsigned i = 0; i < nodeCount(); ++i) {
    const omx::node n(i);
    const unsigned r = i / columns_;
    const unsigned c = i % columns_;
    layout->setNodeValue(n, omx::Coord{static_cast<float>(c), static_cast<float>(r), 0.0f});
    size->setNodeValue(n, omx::Size{0.7f, 0.7f, 0.7f});
    texture->setNodeValue(n, sheets.nodePaths[(r / 8 + c / 8) % sheets.nodePaths.size()]);
    frame->setNodeValue(n, -static_cast<int>(stableMix(i) % 16));
  }
  for (unsigned i = 0; i < edgeCount(); ++i) {
    const omx::edge e(i);
    const unsigned source = graph_->source(e).id;
    size->setEdgeValue(e, omx::Size{0.15f, 0.15f, 0.15f});
    texture->setEdgeValue(e, sheets.edgePaths[(source / columns_ / 8) % sheets.edgePaths.size()]);
    frame->setEdgeValue(e, -static_cast<int>(stableMix(0x100000000ull + i) % 16));
  }
}
