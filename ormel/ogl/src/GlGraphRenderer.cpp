#include <ormel/GlGraphRenderer.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <ormel/AnimatedTexture.h>
#include <ormel/Camera.h>
#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>

#include "EdgeShapes.h"
#include "LabelPlacer.h"
#include "RenderRoles.h"

namespace omx {
namespace {

// Texture of each path met during one pass. Elements mostly share a few
// paths, often in runs, so the last path is compared first and the manager is
// asked once per distinct path.
class TextureLookup {
public:
  const AnimatedTexture* find(const std::string& path) {
    if (path.empty())
      return nullptr;
    if (lastPath_ && *lastPath_ == path)
      return last_;
    auto it = seen_.find(path);
    if (it == seen_.end()) {
      const AnimatedTexture* texture = TextureManager::instance().texture(path);
      if (texture && texture->frameCount() < 1)
        texture = nullptr;
      it = seen_.emplace(path, texture).first;
    }
    lastPath_ = &it->first; // map keys do not move
    last_ = it->second;
    return last_;
  }

private:
  std::map<std::string, const AnimatedTexture*> seen_;
  const std::string* lastPath_ = nullptr;
  const AnimatedTexture* last_ = nullptr;
};

QColor toQColor(const Color& c) {
  return QColor(c.r, c.g, c.b, c.a);
}

struct FrameKey {
  qint64 image;
  int turns;
  int width;
  int height;
  bool operator==(const FrameKey& o) const {
    return image == o.image && turns == o.turns && width == o.width && height == o.height;
  }
};

struct FrameKeyHash {
  std::size_t operator()(const FrameKey& k) const {
    const std::uint64_t size = static_cast<std::uint64_t>(k.width) << 20 ^
                               static_cast<std::uint64_t>(k.height) << 2 ^
                               static_cast<std::uint64_t>(k.turns);
    return static_cast<std::size_t>((static_cast<std::uint64_t>(k.image) ^ size * 0xC2B2AE3D27D4EB4Full) *
                                    0x9E3779B97F4A7C15ull);
  }
};

// Frames already scaled, and turned by quarter turns, to the whole pixels
// they are drawn at: drawing one again is a plain blit instead of a filtered,
// transformed draw, the bulk of a redraw's cost. Keyed by the frame image's
// cache key, which no other image ever gets, so that textures loaded again
// after TextureManager::clear() never meet stale entries. Bounded: emptied
// when it outgrows its budget; shared by every view and every drawing thread.
class ScaledFrames {
public:
  // Larger draws are dominated by their pixels, not by the call: they are
  // drawn directly, and never fill the cache.
  static constexpr int MaxSide = 256;

  static ScaledFrames& instance() {
    static ScaledFrames frames;
    return frames;
  }

  // The frame turned clockwise by quarterTurns quarters, then scaled to size.
  // Safe from any thread: the image shares its pixels with the cache's copy,
  // so emptying the cache later leaves it intact.
  QImage get(const FrameKey& key, const QImage& frame) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      const auto found = frames_.find(key);
      if (found != frames_.end())
        return found->second;
    }
    // Scaled outside the lock: other threads keep finding their frames.
    QImage turned = frame;
    if (key.turns != 0) {
      static const QTransform turns[] = {QTransform(), QTransform(0, 1, -1, 0, 0, 0),
                                         QTransform(-1, 0, 0, -1, 0, 0), QTransform(0, -1, 1, 0, 0, 0)};
      turned = frame.transformed(turns[key.turns & 3]);
    }
    QImage scaled = turned.scaled(QSize(key.width, key.height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (bytes_ > Budget) {
      frames_.clear();
      bytes_ = 0;
    }
    const auto inserted = frames_.emplace(key, std::move(scaled));
    if (inserted.second)
      bytes_ += static_cast<std::size_t>(inserted.first->second.sizeInBytes());
    return inserted.first->second;
  }

private:
  static constexpr std::size_t Budget = 32u << 20;

  std::mutex mutex_;
  std::unordered_map<FrameKey, QImage, FrameKeyHash> frames_;
  std::size_t bytes_ = 0;
};

// The scaled frames that one pass has used, found again without a lock: the
// shared cache is asked once per distinct frame and size in a pass, so that
// passes drawing on several threads at once do not wait on each other per
// element.
class PassFrames {
public:
  explicit PassFrames(ScaledFrames& shared) : shared_(shared) {}

  const QImage& get(const QImage& frame, int quarterTurns, const QSize& size) {
    const FrameKey key{frame.cacheKey(), quarterTurns, size.width(), size.height()};
    const auto found = frames_.find(key);
    if (found != frames_.end())
      return found->second;
    return frames_.emplace(key, shared_.get(key, frame)).first->second;
  }

private:
  ScaledFrames& shared_;
  std::unordered_map<FrameKey, QImage, FrameKeyHash> frames_;
};

// The painter's filtering, switched only when it changes: blits of
// pre-scaled frames go fastest without it, lines, shapes and turned bands
// need it.
class Filtering {
public:
  explicit Filtering(QPainter& painter) : painter_(painter) { set(true); }
  void set(bool on) {
    if (known_ && on == on_)
      return;
    painter_.setRenderHint(QPainter::Antialiasing, on);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, on);
    on_ = on;
    known_ = true;
  }

private:
  QPainter& painter_;
  bool on_ = false;
  bool known_ = false;
};

// The whole-pixel rectangle that a drawing of r covers, at least one pixel
// each way.
QRect pixelRect(const QRectF& r) {
  const int left = static_cast<int>(std::lround(r.left()));
  const int top = static_cast<int>(std::lround(r.top()));
  const int right = static_cast<int>(std::lround(r.right()));
  const int bottom = static_cast<int>(std::lround(r.bottom()));
  return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

bool cacheable(const QRect& r) {
  return r.width() <= ScaledFrames::MaxSide && r.height() <= ScaledFrames::MaxSide;
}

// Self-loops: diameter as a share of the node's side, and at least this many pixels.
constexpr double LoopShare = 0.8;
constexpr double LoopMinPixels = 6.0;
// Parallel edges: offset of each curve's middle from the next, as a share of the edge's length.
constexpr double ParallelSpread = 0.15;
// Arrowheads: as long as this many edge widths or this share of the node's
// side (the larger), at most this share of the edge, hidden below the minimum.
constexpr double ArrowThicknessShare = 4.0;
constexpr double ArrowNodeShare = 0.4;
constexpr double ArrowEdgeShare = 0.35;
constexpr double ArrowMinPixels = 3.0;
// Labels: font height as a share of the node's side, at most MaxLabelPixels,
// hidden below MinLabelPixels.
// The side of the dot that a node smaller than it is drawn as, in pixels:
// small, so that a graph of many such nodes shows its density too.
constexpr double MinNodePixels = 1.5;
// The least share of its colour that a line thinner than a pixel keeps.
constexpr double ThinEdgeFloor = 0.2;
constexpr double LabelShare = 0.7;
constexpr double MaxLabelPixels = 14.0;
constexpr double MinLabelPixels = 6.0;
const QColor LabelColour(20, 20, 20);

// Everything one pass needs, computed once.
struct Pass {
  const Graph* graph;
  RenderRoles roles;
  double scale;       // world to screen: scale, then shift
  QPointF shift;
  QRectF visible;     // what this pass draws: the picture, or one band of it
  QRectF picture;     // the whole picture, of which visible is a part
  QTransform base;    // the painter's transform when the pass began
  bool blits;         // whether pre-scaled frames can be blitted 1:1
  PassFrames* frames;
  Filtering* filtering;
  std::shared_ptr<const ParallelEdges> parallel;
};

QPointF screenPoint(const Pass& pass, const Coord& c) {
  return QPointF(pass.scale * c.x + pass.shift.x(), pass.scale * c.y + pass.shift.y());
}

// Draws the frame into the pixels of rect, turned by quarterTurns; false
// when that draw has to be made otherwise: an empty rectangle, one too large
// for pre-scaling, or one far outside the int range of pixels.
bool blitFrame(QPainter& painter, const Pass& pass, const QRectF& rect, int quarterTurns,
               const QImage& frame) {
  const double limit = ScaledFrames::MaxSide;
  if (!pass.blits || !(rect.width() > 0.0 && rect.width() <= limit) ||
      !(rect.height() > 0.0 && rect.height() <= limit) || !(std::abs(rect.left()) < 1e9) ||
      !(std::abs(rect.top()) < 1e9))
    return false;
  const QRect pixels = pixelRect(rect);
  if (!cacheable(pixels))
    return false;
  pass.filtering->set(false);
  painter.drawImage(pixels.topLeft(), pass.frames->get(frame, quarterTurns, pixels.size()));
  return true;
}

// Draws the frame along the polyline, as a band of that thickness: the frame's
// width is spread over the whole length, each segment showing its share.
void drawTexturedBand(QPainter& painter, const Pass& pass, const std::vector<QPointF>& points,
                      double thickness, const QImage& frame) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i)
    total += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
  if (!(total > 0.0))
    return;
  // A straight band along an axis is the frame turned by quarter turns and
  // scaled into a rectangle: blitted from the cache.
  if (points.size() == 2) {
    const double dx = points[1].x() - points[0].x();
    const double dy = points[1].y() - points[0].y();
    if (dx == 0.0 || dy == 0.0) {
      const double half = thickness / 2.0;
      const QPointF& from = points[0];
      int turns;
      QRectF rect;
      if (dy == 0.0 && dx > 0.0) {
        turns = 0;
        rect = QRectF(from.x(), from.y() - half, dx, thickness);
      } else if (dx == 0.0 && dy > 0.0) {
        turns = 1;
        rect = QRectF(from.x() - half, from.y(), thickness, dy);
      } else if (dy == 0.0) {
        turns = 2;
        rect = QRectF(from.x() + dx, from.y() - half, -dx, thickness);
      } else {
        turns = 3;
        rect = QRectF(from.x() - half, from.y() + dy, thickness, -dy);
      }
      if (blitFrame(painter, pass, rect, turns, frame))
        return;
    }
  }

  pass.filtering->set(true);
  const double frameWidth = frame.width();
  const double frameHeight = frame.height();
  double covered = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const QPointF& from = points[i - 1];
    const double dx = points[i].x() - from.x();
    const double dy = points[i].y() - from.y();
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0))
      continue;
    const double ux = dx / length;
    const double uy = dy / length;
    // Band coordinates: x along the segment from its start, y across it.
    const QTransform segment(ux, uy, -uy, ux, from.x(), from.y());
    painter.setWorldTransform(segment * pass.base);
    const QRectF source(frameWidth * covered / total, 0.0, frameWidth * length / total,
                        frameHeight);
    painter.drawImage(QRectF(0.0, -thickness / 2.0, length, thickness), frame, source);
    covered += length;
  }
  painter.setWorldTransform(pass.base);
}

// Half the drawn side of a node, in pixels: where an edge meets its rim.
double nodeRadius(const Pass& pass, node n) {
  const Size& size = pass.roles.size->getNodeValue(n);
  return std::min(std::abs(size.width), std::abs(size.height)) * pass.scale / 2.0;
}

// A loop from a node to itself: a small circle at the node's upper right.
void shapeLoop(const Pass& pass, node n, std::vector<QPointF>& points) {
  const double radius = nodeRadius(pass, n);
  loopPoints(points, points.front(), radius, std::max(LoopMinPixels, LoopShare * 2.0 * radius));
}

// Edges between the same two nodes fan out as gentle curves, symmetric about
// the straight line; an odd one out in the middle stays straight.
void spreadParallel(const Pass& pass, edge e, std::vector<QPointF>& points) {
  const ParallelEdges::Place place = pass.parallel->find(e);
  if (place.count < 2)
    return;
  const QPointF d = points.back() - points.front();
  const double length = std::hypot(d.x(), d.y());
  double offset = (place.rank - (place.count - 1) / 2.0) * ParallelSpread * length;
  // The same side for both directions of a pair.
  if (place.reversed)
    offset = -offset;
  bendLine(points, offset);
}

// Arrowheads at the ends that arrow names (1 target, 2 source, 3 both),
// their tips on the nodes' rims; none where they would be too small to see.
void drawArrowheads(QPainter& painter, const Pass& pass, const std::pair<node, node>& ends,
                    const std::vector<QPointF>& points, int arrow, double thickness, const Color& color) {
  if ((arrow & 3) == 0 || points.size() < 2 || ends.first == ends.second)
    return;
  const QPointF span = points.back() - points.front();
  const double length = std::hypot(span.x(), span.y());
  const auto at = [&](node n, const QPointF& end, const QPointF& before) {
    const double radius = nodeRadius(pass, n);
    const double size = std::min(std::max(ArrowThicknessShare * thickness, ArrowNodeShare * 2.0 * radius),
                                 ArrowEdgeShare * length);
    if (size < ArrowMinPixels)
      return;
    const QPointF d = end - before;
    const double norm = std::hypot(d.x(), d.y());
    if (!(norm > 0.0))
      return;
    pass.filtering->set(true);
    drawArrowhead(painter, end - d * (radius / norm), before, size, toQColor(color));
  };
  if (arrow & 1)
    at(ends.second, points.back(), points[points.size() - 2]);
  if (arrow & 2)
    at(ends.first, points.front(), points[1]);
}

void drawEdges(QPainter& painter, const Pass& pass, TextureLookup& textures) {
  const RenderRoles& roles = pass.roles;
  std::vector<QPointF> points; // reused by every edge
  points.reserve(16);
  bool penSet = false;
  Color penColor;
  double penWidth = 0.0;

  std::unique_ptr<Iterator<edge>> it(pass.graph->getEdgeIterator());
  while (it->hasNext()) {
    const edge e = it->next();
    const std::pair<node, node>& ends = pass.graph->getEnds(e);
    const std::vector<Coord>& bends = roles.layout->getEdgeValue(e);
    points.clear();
    points.push_back(screenPoint(pass, roles.layout->getNodeValue(ends.first)));
    for (const Coord& bend : bends)
      points.push_back(screenPoint(pass, bend));
    points.push_back(screenPoint(pass, roles.layout->getNodeValue(ends.second)));
    if (bends.empty()) {
      if (ends.first == ends.second)
        shapeLoop(pass, ends.first, points);
      else if (pass.parallel->any())
        spreadParallel(pass, e, points);
    }

    const double wanted = std::abs(roles.size->getEdgeValue(e).width) * pass.scale;
    const double thickness = std::max(1.0, wanted);
    double left = points.front().x(), right = left;
    double top = points.front().y(), bottom = top;
    for (const QPointF& p : points) {
      left = std::min(left, p.x());
      right = std::max(right, p.x());
      top = std::min(top, p.y());
      bottom = std::max(bottom, p.y());
    }
    const double half = thickness / 2.0;
    if (right + half < pass.visible.left() || left - half > pass.visible.right() ||
        bottom + half < pass.visible.top() || top - half > pass.visible.bottom())
      continue;

    const AnimatedTexture* texture =
        roles.texture ? textures.find(roles.texture->getEdgeValue(e)) : nullptr;
    if (texture) {
      const int value = roles.frame ? roles.frame->getEdgeValue(e) : 0;
      drawTexturedBand(painter, pass, points, thickness, texture->frameFor(value));
      if (roles.arrow)
        drawArrowheads(painter, pass, ends, points, roles.arrow->getEdgeValue(e), thickness,
                       roles.color->getEdgeValue(e));
      continue;
    }
    pass.filtering->set(true);
    // A line thinner than a pixel is drawn a pixel wide, as faint as the
    // share of the pixel it would cover (never fainter than ThinEdgeFloor):
    // thousands of thin lines then show where they are dense instead of
    // covering the picture in one solid colour.
    Color color = roles.color->getEdgeValue(e);
    if (wanted < 1.0)
      color.a = static_cast<unsigned char>(std::lround(color.a * std::max(ThinEdgeFloor, wanted)));
    // A new pen only when it changes: most edges share colour and width.
    if (!penSet || color != penColor || thickness != penWidth) {
      painter.setPen(QPen(QBrush(toQColor(color)), thickness, Qt::SolidLine, Qt::FlatCap,
                          Qt::RoundJoin));
      penSet = true;
      penColor = color;
      penWidth = thickness;
    }
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    if (roles.arrow)
      drawArrowheads(painter, pass, ends, points, roles.arrow->getEdgeValue(e), thickness, color);
  }
}

void drawNodes(QPainter& painter, const Pass& pass, TextureLookup& textures) {
  const RenderRoles& roles = pass.roles;
  painter.setPen(Qt::NoPen);
  bool brushSet = false;
  Color brushColor;

  std::unique_ptr<Iterator<node>> it(pass.graph->getNodeIterator());
  while (it->hasNext()) {
    const node n = it->next();
    const QPointF centre = screenPoint(pass, roles.layout->getNodeValue(n));
    const Size& size = roles.size->getNodeValue(n);
    const double w = std::abs(size.width) * pass.scale;
    const double h = std::abs(size.height) * pass.scale;
    // A node smaller than a dot is drawn as a dot of its colour, without
    // its texture, so that it stays in the picture however far the view
    // zooms out.
    const bool dot = std::max(w, h) < MinNodePixels;
    const double dw = dot ? MinNodePixels : w;
    const double dh = dot ? MinNodePixels : h;
    const QRectF rect(centre.x() - dw / 2.0, centre.y() - dh / 2.0, dw, dh);
    if (!rect.intersects(pass.visible))
      continue;

    const AnimatedTexture* texture =
        !dot && roles.texture ? textures.find(roles.texture->getNodeValue(n)) : nullptr;
    if (texture) {
      const int value = roles.frame ? roles.frame->getNodeValue(n) : 0;
      const QImage& frame = texture->frameFor(value);
      if (!blitFrame(painter, pass, rect, 0, frame)) {
        pass.filtering->set(true);
        painter.drawImage(rect, frame);
      }
      continue;
    }
    pass.filtering->set(true);
    const Color& color = roles.color->getNodeValue(n);
    if (!brushSet || color != brushColor) {
      painter.setBrush(toQColor(color));
      brushSet = true;
      brushColor = color;
    }
    painter.drawEllipse(rect);
  }
}

// Node labels, centred below their nodes, in a font that scales with the
// node; a label too small to read, or that would overlap one placed before
// (larger nodes first), is left out.
void drawLabels(QPainter& painter, const Pass& pass) {
  struct Candidate {
    double font;
    QPointF anchor; // middle of the label's top edge
    const std::string* text;
  };
  std::vector<Candidate> candidates;
  std::unique_ptr<Iterator<node>> it(pass.graph->getNodeIterator());
  while (it->hasNext()) {
    const node n = it->next();
    const std::string& text = pass.roles.label->getNodeValue(n);
    if (text.empty())
      continue;
    const Size& size = pass.roles.size->getNodeValue(n);
    const double side = std::max(std::abs(size.width), std::abs(size.height)) * pass.scale;
    const double font = std::min(MaxLabelPixels, LabelShare * side);
    if (font < MinLabelPixels)
      continue;
    const QPointF centre = screenPoint(pass, pass.roles.layout->getNodeValue(n));
    const QPointF anchor(centre.x(), centre.y() + std::abs(size.height) * pass.scale / 2.0 + 1.0);
    // Chosen on the whole picture, not on this pass's part of it: the bands
    // of one picture then agree on every label, and one crossing a band's
    // edge is drawn whole, half by each.
    if (!pass.picture.contains(anchor))
      continue;
    candidates.push_back({font, anchor, &text});
  }
  if (candidates.empty())
    return;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.font > b.font; });
  LabelPlacer placer(pass.picture.size());
  QFont font = painter.font();
  int fontPixels = -1;
  painter.setPen(LabelColour);
  pass.filtering->set(true);
  for (const Candidate& c : candidates) {
    const int pixels = static_cast<int>(std::lround(c.font));
    if (pixels != fontPixels) {
      font.setPixelSize(pixels);
      painter.setFont(font);
      fontPixels = pixels;
    }
    const QString text = QString::fromStdString(*c.text);
    const QFontMetricsF metrics(font);
    const QRectF rect(c.anchor.x() - metrics.horizontalAdvance(text) / 2.0, c.anchor.y(),
                      metrics.horizontalAdvance(text), metrics.height());
    if (placer.place(rect) && rect.intersects(pass.visible))
      painter.drawText(rect, Qt::AlignCenter, text);
  }
}

// Which edges of a graph are parallel, kept from pass to pass for a few
// graphs at a time. The bands of one picture draw at once on several
// threads: the table is locked, a changed graph gets a new entry rather than
// a change of the one a running pass reads, and each pass holds its own.
std::shared_ptr<const ParallelEdges> parallelEdgesOf(const Graph* graph) {
  static std::mutex mutex;
  static std::map<std::uint64_t, std::shared_ptr<const ParallelEdges>> byGraph;
  const std::lock_guard<std::mutex> lock(mutex);
  if (byGraph.size() > 8 && !byGraph.count(graph->uniqueId()))
    byGraph.clear();
  std::shared_ptr<const ParallelEdges>& entry = byGraph[graph->uniqueId()];
  if (!entry || !entry->isCurrent(graph)) {
    auto fresh = std::make_shared<ParallelEdges>();
    fresh->update(graph);
    entry = std::move(fresh);
  }
  return entry;
}

} // namespace

void GlGraphRenderer::render(const GlGraphInputData& data, const Camera& camera, QPainter& painter,
                             const QSizeF& viewport) {
  render(data, camera, painter, viewport, QRectF(QPointF(0.0, 0.0), viewport));
}

void GlGraphRenderer::render(const GlGraphInputData& data, const Camera& camera, QPainter& painter,
                             const QSizeF& viewport, const QRectF& visible) {
  const Graph* graph = data.getGraph();
  const double scale = camera.scale(viewport);
  if (!graph || !(scale > 0.0))
    return;

  painter.save();
  Filtering filtering(painter);
  const QTransform toScreen = camera.worldToScreen(viewport);
  PassFrames frames(ScaledFrames::instance());
  const Pass pass{graph,
                  resolveRenderRoles(data),
                  scale,
                  QPointF(toScreen.dx(), toScreen.dy()),
                  visible,
                  QRectF(QPointF(0.0, 0.0), viewport),
                  painter.worldTransform(),
                  // Whole pixels of the rectangles are whole pixels of the
                  // device only under a shift.
                  painter.worldTransform().type() <= QTransform::TxTranslate,
                  &frames,
                  &filtering,
                  parallelEdgesOf(graph)};
  TextureLookup textures;
  drawEdges(painter, pass, textures);
  drawNodes(painter, pass, textures);
  if (pass.roles.label)
    drawLabels(painter, pass);
  painter.restore();
}

} // namespace omx
