#include <ormel/GlGraphRenderer.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QElapsedTimer>
#include <cstdio>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QRgb>

#include <ormel/AnimatedTexture.h>
#include <ormel/BandedRenderer.h>
#include <ormel/Camera.h>
#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>
#include <ormel/internal/ParallelFor.h>

#include "EdgeShapes.h"
#include "LabelPlacer.h"
#include "PixelCanvas.h"
#include "RenderRoles.h"
#include "SpatialIndex.h"

namespace omx {
namespace {

// Whether two paths are the same, looking at their ends first: paths of
// one folder share a long beginning and differ near the end.
bool samePath(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  if (n != b.size())
    return false;
  const std::size_t tail = std::min<std::size_t>(n, 16);
  return std::memcmp(a.data() + n - tail, b.data() + n - tail, tail) == 0 && a == b;
}

// Texture of each path met during one pass. Elements mostly share a few
// paths, often in runs, so the last path is compared first, then the few
// others met, and the manager is asked once per distinct path.
class TextureLookup {
public:
  const AnimatedTexture* find(const std::string& path) {
    if (path.empty())
      return nullptr;
    if (last_ < seen_.size() && samePath(seen_[last_].first, path))
      return seen_[last_].second.get();
    for (std::size_t i = 0; i < seen_.size(); ++i)
      if (samePath(seen_[i].first, path)) {
        last_ = i;
        return seen_[i].second.get();
      }
    // Beyond a few dozen paths, a table: a search of the list would cost
    // more.
    const auto more = more_.find(path);
    if (more != more_.end())
      return more->second.get();
    std::shared_ptr<const AnimatedTexture> texture = TextureManager::instance().texture(path);
    if (texture && texture->frameCount() < 1)
      texture = nullptr;
    const AnimatedTexture* found = texture.get();
    if (seen_.size() < MaxSeen) {
      seen_.emplace_back(path, std::move(texture));
      last_ = seen_.size() - 1;
    } else {
      more_.emplace(path, std::move(texture));
    }
    return found;
  }

private:
  static constexpr std::size_t MaxSeen = 32;
  // Held for the pass: the manager may let go of a texture meanwhile.
  std::vector<std::pair<std::string, std::shared_ptr<const AnimatedTexture>>> seen_;
  std::unordered_map<std::string, std::shared_ptr<const AnimatedTexture>> more_;
  std::size_t last_ = 0;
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
      // Shared: the drawing threads of one picture look up at once.
      const std::shared_lock<std::shared_mutex> lock(mutex_);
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
    const std::unique_lock<std::shared_mutex> lock(mutex_);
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

  std::shared_mutex mutex_;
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

// Frames of at most this many pixels are blitted by the renderer itself.
constexpr int DirectBlitPixels = 64;

bool cacheable(const QRect& r) {
  return r.width() <= ScaledFrames::MaxSide && r.height() <= ScaledFrames::MaxSide;
}

// Self-loops: diameter as a share of the node's side, and at least this many pixels.
constexpr double LoopShare = 0.8;
constexpr double LoopMinPixels = 6.0;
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
// An edge thinner than this many pixels is drawn as a line one pixel wide,
// without its texture, which would not show across so few pixels.
constexpr double ThinEdgePixels = 1.5;
// The least share of its colour that a line thinner than a pixel keeps.
constexpr double ThinEdgeFloor = 0.2;
constexpr double LabelShare = 0.7;
constexpr double MaxLabelPixels = 14.0;
constexpr double MinLabelPixels = 6.0;
const QColor LabelColour(20, 20, 20);

// What every pass of one picture shares, computed once.
struct View {
  const Graph* graph;
  RenderRoles roles;
  double scale; // world to screen: scale, then shift
  QPointF shift;
  QRectF picture; // the whole picture, in viewport pixels
  std::shared_ptr<const ParallelEdges> parallel;
};

// Everything one pass needs: the picture, or one band of it.
struct Pass : View {
  QRectF visible;  // what this pass draws, a part of the picture
  QTransform base; // the painter's transform when the pass began
  bool blits;      // whether pre-scaled frames can be blitted 1:1
  PassFrames* frames;
  Filtering* filtering;
  PixelCanvas canvas; // the painter's pixels, when they can be reached
};

QPointF screenPoint(const View& view, const Coord& c) {
  return QPointF(view.scale * c.x + view.shift.x(), view.scale * c.y + view.shift.y());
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
  const QImage& scaled = pass.frames->get(frame, quarterTurns, pixels.size());
  // Small frames straight into the pixels: the painter's call costs far
  // more than their few pixels.
  if (pass.canvas.valid() && scaled.format() == QImage::Format_ARGB32_Premultiplied &&
      pixels.width() * pixels.height() <= DirectBlitPixels) {
    pass.canvas.blit(pixels.left(), pixels.top(), scaled);
    return true;
  }
  pass.filtering->set(false);
  painter.drawImage(pixels.topLeft(), scaled);
  return true;
}

// Cuts the segment a-b to r; false when nothing of it lies in r.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0)
        return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1)
      return false;
  }
  const QPointF from = a;
  if (t0 > 0.0)
    a = QPointF(from.x() + t0 * dx, from.y() + t0 * dy);
  if (t1 < 1.0)
    b = QPointF(from.x() + t1 * dx, from.y() + t1 * dy);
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
    // Only the stretch of the segment near what this pass draws: a long
    // band crossing a small view, or a thin band of the picture, costs what
    // shows of it. Cut well outside, so that what shows is drawn as whole.
    const double reach = thickness + 2.0;
    const QRectF near = pass.visible.adjusted(-reach, -reach, reach, reach);
    QPointF a = from, b = points[i];
    if (!clipSegment(a, b, near)) {
      covered += length;
      continue;
    }
    const double start = std::hypot(a.x() - from.x(), a.y() - from.y());
    const double stretch = std::hypot(b.x() - a.x(), b.y() - a.y());
    // Band coordinates: x along the segment from its start, y across it.
    const QTransform segment(ux, uy, -uy, ux, from.x(), from.y());
    painter.setWorldTransform(segment * pass.base);
    const QRectF source(frameWidth * (covered + start) / total, 0.0, frameWidth * stretch / total, frameHeight);
    if (stretch > 0.0)
      painter.drawImage(QRectF(start, -thickness / 2.0, stretch, thickness), frame, source);
    covered += length;
  }
  painter.setWorldTransform(pass.base);
}

// Half the drawn side of a node, in pixels: where an edge meets its rim.
double nodeRadius(const View& view, node n) {
  const Size& size = view.roles.size->getNodeValue(n);
  return std::min(std::abs(size.width), std::abs(size.height)) * view.scale / 2.0;
}

// A loop from a node to itself: a small circle at the node's upper right.
void shapeLoop(const View& view, node n, std::vector<QPointF>& points) {
  const double radius = nodeRadius(view, n);
  loopPoints(points, points.front(), radius, std::max(LoopMinPixels, LoopShare * 2.0 * radius));
}

// Edges between the same two nodes fan out as gentle curves, symmetric about
// the straight line; an odd one out in the middle stays straight. False when
// the edge is not drawn: one of a large bundle that lies where another is
// drawn.
bool spreadParallel(const View& view, edge e, double thickness, std::vector<QPointF>& points) {
  const ParallelEdges::Place place = view.parallel->find(e);
  if (place.count < 2)
    return true;
  const QPointF d = points.back() - points.front();
  const BundleCurve curve = bundleCurve(place, std::hypot(d.x(), d.y()), thickness);
  if (!curve.drawn)
    return false;
  bendLine(points, curve.offset);
  return true;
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

// An edge as it is drawn: its polyline in viewport pixels, its thickness,
// and the box its drawing stays within, arrowheads included.
struct EdgeShape {
  std::pair<node, node> ends;
  std::vector<QPointF> points;
  double wanted = 0.0;    // the thickness its size asks for, in pixels
  double thickness = 0.0; // drawn: at least a pixel
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

// False, and the shape left unfinished, for an edge that is not drawn:
// one of a large bundle of parallel edges or of a node's many self-loops
// that lies where another of them is drawn.
bool shapeEdge(const View& view, edge e, EdgeShape& shape) {
  const RenderRoles& roles = view.roles;
  shape.ends = view.graph->getEnds(e);
  const std::vector<Coord>& bends = roles.layout->getEdgeValue(e);
  const bool loop = shape.ends.first == shape.ends.second;
  if (loop && bends.empty() && view.parallel->any() && !loopDrawn(view.parallel->find(e)))
    return false;
  shape.wanted = std::abs(roles.size->getEdgeValue(e).width) * view.scale;
  shape.thickness = std::max(1.0, shape.wanted);
  std::vector<QPointF>& points = shape.points;
  points.clear();
  points.push_back(screenPoint(view, roles.layout->getNodeValue(shape.ends.first)));
  for (const Coord& bend : bends)
    points.push_back(screenPoint(view, bend));
  points.push_back(screenPoint(view, roles.layout->getNodeValue(shape.ends.second)));
  if (bends.empty()) {
    if (loop)
      shapeLoop(view, shape.ends.first, points);
    else if (view.parallel->any() && !spreadParallel(view, e, shape.thickness, points))
      return false;
  }
  double left = points.front().x(), right = left;
  double top = points.front().y(), bottom = top;
  for (const QPointF& p : points) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  const double half = shape.thickness / 2.0;
  shape.left = left - half;
  shape.right = right + half;
  shape.top = top - half;
  shape.bottom = bottom + half;
  return true;
}

// Whether the edge can be drawn at all, and meets r: an edge with an end
// or a bend at no number or at infinity has no place in any picture.
bool meets(const EdgeShape& shape, const QRectF& r) {
  return std::isfinite(shape.left) && std::isfinite(shape.right) && std::isfinite(shape.top) &&
         std::isfinite(shape.bottom) &&
         !(shape.right < r.left() || shape.left > r.right() || shape.bottom < r.top() || shape.top > r.bottom());
}

// The pen of plain lines, set only when it changes: most edges share colour
// and width.
struct PenState {
  bool set = false;
  Color color;
  double width = 0.0;
};

// A colour as the pixels of a canvas take it: premultiplied ARGB.
std::uint32_t premultiplied(const Color& c) {
  return qPremultiply(qRgba(c.r, c.g, c.b, c.a));
}

// The alpha of a thin edge's line: as faint as the share of the pixel the
// edge would cover, never fainter than ThinEdgeFloor.
unsigned char thinAlpha(unsigned char alpha, double wanted) {
  return static_cast<unsigned char>(alpha * std::min(1.0, std::max(ThinEdgeFloor, wanted)) + 0.5);
}

void drawEdge(QPainter& painter, const Pass& pass, edge e, const EdgeShape& shape, TextureLookup& textures,
              PenState& pen) {
  const RenderRoles& roles = pass.roles;
  // An edge thinner than ThinEdgePixels is a line a pixel wide, textured
  // or not: its texture would not show.
  const bool thin = shape.wanted < ThinEdgePixels;
  const AnimatedTexture* texture =
      !thin && roles.texture ? textures.find(roles.texture->getEdgeValue(e)) : nullptr;
  if (texture) {
    const int value = roles.frame ? roles.frame->getEdgeValue(e) : 0;
    drawTexturedBand(painter, pass, shape.points, shape.thickness, texture->frameFor(value));
    if (roles.arrow)
      drawArrowheads(painter, pass, shape.ends, shape.points, roles.arrow->getEdgeValue(e), shape.thickness,
                     roles.color->getEdgeValue(e));
    return;
  }
  // A thin line is drawn a pixel wide, as faint as the share of the pixel
  // it would cover (never fainter than ThinEdgeFloor): thousands of thin
  // lines then show where they are dense instead of covering the picture
  // in one solid colour.
  Color color = roles.color->getEdgeValue(e);
  if (thin)
    color.a = thinAlpha(color.a, shape.wanted);
  if (thin && pass.canvas.valid()) {
    const std::uint32_t ink = premultiplied(color);
    for (std::size_t i = 1; i < shape.points.size(); ++i)
      pass.canvas.line(shape.points[i - 1].x(), shape.points[i - 1].y(), shape.points[i].x(),
                       shape.points[i].y(), ink);
  } else {
    pass.filtering->set(true);
    if (!pen.set || color != pen.color || shape.thickness != pen.width) {
      painter.setPen(QPen(QBrush(toQColor(color)), shape.thickness, Qt::SolidLine, Qt::FlatCap,
                          Qt::RoundJoin));
      pen.set = true;
      pen.color = color;
      pen.width = shape.thickness;
    }
    painter.drawPolyline(shape.points.data(), static_cast<int>(shape.points.size()));
  }
  if (roles.arrow)
    drawArrowheads(painter, pass, shape.ends, shape.points, roles.arrow->getEdgeValue(e), shape.thickness,
                   color);
}

// A node as it is drawn: the rectangle it fills, and whether it is a dot.
struct NodeShape {
  QPointF centre;
  QRectF rect;
  bool dot = false;
};

void shapeNode(const View& view, node n, NodeShape& shape) {
  shape.centre = screenPoint(view, view.roles.layout->getNodeValue(n));
  const Size& size = view.roles.size->getNodeValue(n);
  const double w = std::abs(size.width) * view.scale;
  const double h = std::abs(size.height) * view.scale;
  // A node smaller than a dot is drawn as a dot of its colour, without
  // its texture, so that it stays in the picture however far the view
  // zooms out.
  shape.dot = std::max(w, h) < MinNodePixels;
  const double dw = shape.dot ? MinNodePixels : w;
  const double dh = shape.dot ? MinNodePixels : h;
  shape.rect = QRectF(shape.centre.x() - dw / 2.0, shape.centre.y() - dh / 2.0, dw, dh);
}

// Whether the node can be drawn at all, and meets r.
bool meets(const NodeShape& shape, const QRectF& r) {
  return std::isfinite(shape.rect.left()) && std::isfinite(shape.rect.top()) && std::isfinite(shape.rect.width()) &&
         std::isfinite(shape.rect.height()) && shape.rect.intersects(r);
}

struct BrushState {
  bool set = false;
  Color color;
};

void drawNode(QPainter& painter, const Pass& pass, node n, const NodeShape& shape, TextureLookup& textures,
              BrushState& brush) {
  const RenderRoles& roles = pass.roles;
  if (shape.dot && pass.canvas.valid()) {
    pass.canvas.dot(shape.centre.x(), shape.centre.y(), MinNodePixels, premultiplied(roles.color->getNodeValue(n)));
    return;
  }
  const AnimatedTexture* texture =
      !shape.dot && roles.texture ? textures.find(roles.texture->getNodeValue(n)) : nullptr;
  if (texture) {
    const int value = roles.frame ? roles.frame->getNodeValue(n) : 0;
    const QImage& frame = texture->frameFor(value);
    if (!blitFrame(painter, pass, shape.rect, 0, frame)) {
      pass.filtering->set(true);
      painter.drawImage(shape.rect, frame);
    }
    return;
  }
  pass.filtering->set(true);
  const Color& color = roles.color->getNodeValue(n);
  if (!brush.set || color != brush.color) {
    painter.setBrush(toQColor(color));
    brush.set = true;
    brush.color = color;
  }
  painter.drawEllipse(shape.rect);
}

// A label chosen for the picture: its text, where, and at what size.
struct PlacedLabel {
  int pixels; // font size
  QRectF rect;
  QString text; // as shown: cut when long
};

struct LabelCandidate {
  double font;
  QPointF anchor; // middle of the label's top edge
  const std::string* text;
};

// The label of n, when it is large enough to read and its anchor lies in
// the picture; false otherwise.
bool labelCandidate(const View& view, node n, LabelCandidate& candidate) {
  const std::string& text = view.roles.label->getNodeValue(n);
  if (text.empty())
    return false;
  const Size& size = view.roles.size->getNodeValue(n);
  const double side = std::max(std::abs(size.width), std::abs(size.height)) * view.scale;
  const double font = std::min(MaxLabelPixels, LabelShare * side);
  if (font < MinLabelPixels)
    return false;
  const QPointF centre = screenPoint(view, view.roles.layout->getNodeValue(n));
  const QPointF anchor(centre.x(), centre.y() + std::abs(size.height) * view.scale / 2.0 + 1.0);
  // Chosen on the whole picture, not on a band of it: the bands of one
  // picture then agree on every label, and one crossing a band's edge is
  // drawn whole, half by each.
  if (!view.picture.contains(anchor))
    return false;
  candidate = {font, anchor, &text};
  return true;
}

// The candidates that are drawn: larger ones first, each where no label
// placed before lies.
std::vector<PlacedLabel> placeLabels(std::vector<LabelCandidate>& candidates, const QRectF& picture,
                                     const QFont& base) {
  std::vector<PlacedLabel> placed;
  if (candidates.empty())
    return placed;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const LabelCandidate& a, const LabelCandidate& b) { return a.font > b.font; });
  LabelPlacer placer(picture.size());
  QFont font = base;
  int fontPixels = -1;
  std::unique_ptr<QFontMetricsF> metrics;
  for (const LabelCandidate& c : candidates) {
    const int pixels = static_cast<int>(std::lround(c.font));
    if (pixels != fontPixels) {
      font.setPixelSize(pixels);
      metrics = std::make_unique<QFontMetricsF>(font);
      fontPixels = pixels;
    }
    QString text = displayedLabel(*c.text);
    const double width = metrics->horizontalAdvance(text);
    const QRectF rect(c.anchor.x() - width / 2.0, c.anchor.y(), width, metrics->height());
    if (placer.place(rect))
      placed.push_back({pixels, rect, std::move(text)});
  }
  return placed;
}

void drawLabels(QPainter& painter, const Pass& pass, const std::vector<PlacedLabel>& labels) {
  if (labels.empty())
    return;
  QFont font = painter.font();
  int fontPixels = -1;
  painter.setPen(LabelColour);
  pass.filtering->set(true);
  for (const PlacedLabel& label : labels) {
    if (!label.rect.intersects(pass.visible))
      continue;
    if (label.pixels != fontPixels) {
      font.setPixelSize(label.pixels);
      painter.setFont(font);
      fontPixels = label.pixels;
    }
    painter.drawText(label.rect, Qt::AlignCenter, label.text);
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

// The view of data through camera, for a viewport of that size; false when
// there is nothing to draw.
bool makeView(const GlGraphInputData& data, const Camera& camera, const QSizeF& viewport, View& view) {
  const Graph* graph = data.getGraph();
  const double scale = camera.scale(viewport);
  if (!graph || !(scale > 0.0))
    return false;
  const QTransform toScreen = camera.worldToScreen(viewport);
  view = View{graph,
              resolveRenderRoles(data),
              scale,
              QPointF(toScreen.dx(), toScreen.dy()),
              QRectF(QPointF(0.0, 0.0), viewport),
              parallelEdgesOf(graph)};
  return true;
}

Pass makePass(const View& view, QPainter& painter, const QRectF& visible, PassFrames& frames,
              Filtering& filtering) {
  return Pass{view,
              visible,
              painter.worldTransform(),
              // Whole pixels of the rectangles are whole pixels of the
              // device only under a shift.
              painter.worldTransform().type() <= QTransform::TxTranslate,
              &frames,
              &filtering,
              PixelCanvas::of(painter, visible)};
}

// An element as the shared pass hands it to the bands: a line or a dot, in
// fixed-point pixels and a colour, drawn from these alone; or any other
// element, drawn from the graph, by its position in element order.
struct BinItem {
  static constexpr std::int16_t Whole = INT16_MIN; // in x0: value is the position
  std::int16_t x0, y0, x1, y1;
  std::uint32_t value; // ARGB, not premultiplied
};

struct ScreenPoint {
  float x, y;
};

// An element that reaches over many rows, kept once with the bands it
// reaches rather than once in each of them.
struct LongItem {
  BinItem item;
  std::uint16_t first, last; // bands
};

// What one chunk of the shared pass hands to the bands: per band, the
// edges and nodes of short reach, in element order; and the long ones, in
// element order, each with its bands; and its nodes' label candidates.
struct ChunkBins {
  std::vector<std::vector<BinItem>> edges;
  std::vector<std::vector<BinItem>> nodes;
  std::vector<LongItem> longEdges;
  std::vector<LongItem> longNodes;
  std::vector<LabelCandidate> labels;
};

} // namespace

// The elements of a graph in iteration order, kept while the graph's set of
// elements stays the same; plain positions when the ids are 0, 1, 2, ...
class ElementOrder {
public:
  void update(const Graph* graph) {
    if (graph->uniqueId() == graphId_ && graph->nodeChanges() == nodeChanges_ &&
        graph->edgeChanges() == edgeChanges_)
      return;
    graphId_ = graph->uniqueId();
    nodeChanges_ = graph->nodeChanges();
    edgeChanges_ = graph->edgeChanges();
    collect(graph->getNodeIterator(), nodes_, nodeCount_);
    collect(graph->getEdgeIterator(), edges_, edgeCount_);
    nodeIdBound_ = nodes_.empty() ? nodeCount_ : *std::max_element(nodes_.begin(), nodes_.end()) + std::size_t(1);
  }
  // One more than the largest node id.
  std::size_t nodeIdBound() const { return nodeIdBound_; }
  std::size_t nodeCount() const { return nodeCount_; }
  std::size_t edgeCount() const { return edgeCount_; }
  node nodeAt(std::size_t i) const { return node(nodes_.empty() ? static_cast<unsigned>(i) : nodes_[i]); }
  edge edgeAt(std::size_t i) const { return edge(edges_.empty() ? static_cast<unsigned>(i) : edges_[i]); }

private:
  template <typename Element>
  static void collect(Iterator<Element>* iterator, std::vector<unsigned>& ids, std::size_t& count) {
    std::unique_ptr<Iterator<Element>> it(iterator);
    ids.clear();
    count = 0;
    bool consecutive = true;
    while (it->hasNext()) {
      const unsigned id = it->next().id;
      if (consecutive && id != count) {
        consecutive = false;
        ids.reserve(count + 1024);
        for (unsigned k = 0; k < count; ++k)
          ids.push_back(k);
      }
      if (!consecutive)
        ids.push_back(id);
      ++count;
    }
    ids.shrink_to_fit();
  }

  std::uint64_t graphId_ = 0;
  std::uint64_t nodeChanges_ = UINT64_MAX;
  std::uint64_t edgeChanges_ = UINT64_MAX;
  std::vector<unsigned> nodes_;
  std::vector<unsigned> edges_;
  std::size_t nodeCount_ = 0;
  std::size_t edgeCount_ = 0;
  std::size_t nodeIdBound_ = 0;
};

// What a view keeps from one picture to the next: the graph's element order,
// where its elements lie, and the lists of the last picture's bands, kept
// for their memory.
struct RenderCache {
  std::mutex mutex;
  ElementOrder order;

  // The spatial index, built for a drawing that stays put: its key is that
  // of the drawing it indexes; lastKey that of the last picture drawn.
  struct Key {
    std::uint64_t graph = 0, nodes = 0, edges = 0;
    const void* layout = nullptr;
    std::uint64_t layoutNodes = 0, layoutEdges = 0;
    const void* size = nullptr;
    std::uint64_t sizeNodes = 0, sizeEdges = 0;
    const void* arrow = nullptr;
    std::uint64_t arrowEdges = 0;
    bool operator==(const Key& o) const {
      return graph == o.graph && nodes == o.nodes && edges == o.edges && layout == o.layout &&
             layoutNodes == o.layoutNodes && layoutEdges == o.layoutEdges && size == o.size &&
             sizeNodes == o.sizeNodes && sizeEdges == o.sizeEdges && arrow == o.arrow && arrowEdges == o.arrowEdges;
    }
  };
  Key indexKey;
  Key lastKey;
  bool indexed = false;
  SpatialIndex nodeIndex;
  SpatialIndex edgeIndex;
  std::vector<std::uint64_t> nodeMarks;
  std::vector<std::uint64_t> edgeMarks;

  // Node positions on screen, by node id, when the pass looks at every node.
  std::vector<ScreenPoint> screen;
  // Per chunk of the elements: what the bands draw.
  std::vector<ChunkBins> bins;
  // What the last picture's bands drew, weighed: elements drawn by a
  // painter's call count as many lines and dots.
  std::size_t lastWork = 0;
};

namespace {

RenderCache::Key keyOf(const View& view) {
  RenderCache::Key key;
  key.graph = view.graph->uniqueId();
  key.nodes = view.graph->nodeChanges();
  key.edges = view.graph->edgeChanges();
  key.layout = view.roles.layout;
  key.layoutNodes = view.roles.layout->nodeValueChanges();
  key.layoutEdges = view.roles.layout->edgeValueChanges();
  key.size = view.roles.size;
  key.sizeNodes = view.roles.size->nodeValueChanges();
  key.sizeEdges = view.roles.size->edgeValueChanges();
  key.arrow = view.roles.arrow;
  key.arrowEdges = view.roles.arrow ? view.roles.arrow->edgeValueChanges() : 0;
  return key;
}

// Where the elements lie in the world, for the index: nodes by their size,
// edges by their ends and bends and thickness, with room for arrowheads;
// loops, whose size on screen has a floor, everywhere.
// The boxes are found on every thread, in ranges of the elements.
void buildIndex(RenderCache& cache, const View& view, int threads) {
  const RenderRoles& roles = view.roles;
  const ElementOrder& order = cache.order;
  const auto inRanges = [threads](std::size_t count, const auto& box) {
    constexpr std::size_t Range = 65536;
    const int ranges = static_cast<int>((count + Range - 1) / Range);
    parallelFor(BandedRenderer::pool(), ranges, threads, [&](int r, int) {
      const std::size_t end = std::min(count, (static_cast<std::size_t>(r) + 1) * Range);
      for (std::size_t i = static_cast<std::size_t>(r) * Range; i < end; ++i)
        box(i);
    });
  };
  std::vector<SpatialIndex::Box> boxes(order.nodeCount());
  inRanges(boxes.size(), [&](std::size_t i) {
    const node n = order.nodeAt(i);
    const Coord& c = roles.layout->getNodeValue(n);
    const Size& s = roles.size->getNodeValue(n);
    const float hw = std::abs(s.width) / 2.0f, hh = std::abs(s.height) / 2.0f;
    boxes[i] = {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
  });
  const float nowhere = std::numeric_limits<float>::quiet_NaN();
  std::vector<SpatialIndex::Box> edgeBoxes(order.edgeCount());
  inRanges(edgeBoxes.size(), [&](std::size_t i) {
    const edge e = order.edgeAt(i);
    const std::pair<node, node>& ends = view.graph->getEnds(e);
    if (ends.first == ends.second) {
      edgeBoxes[i] = {nowhere, nowhere, nowhere, nowhere};
      return;
    }
    const Coord& a = roles.layout->getNodeValue(ends.first);
    const Coord& b = roles.layout->getNodeValue(ends.second);
    float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    for (const Coord& bend : roles.layout->getEdgeValue(e)) {
      left = std::min(left, bend.x);
      right = std::max(right, bend.x);
      top = std::min(top, bend.y);
      bottom = std::max(bottom, bend.y);
    }
    float margin = std::abs(roles.size->getEdgeValue(e).width) / 2.0f;
    // Curves of parallel edges bow out by a share of the distance between
    // the ends, and arrowheads reach out by less than that.
    const float span = std::hypot(b.x - a.x, b.y - a.y);
    if (view.parallel->any()) {
      const ParallelEdges::Place place = view.parallel->find(e);
      if (place.count > 1)
        margin += static_cast<float>(std::min(place.count, FannedEdges) * ParallelSpread) * span;
    }
    if (roles.arrow && (roles.arrow->getEdgeValue(e) & 3) != 0)
      margin += static_cast<float>(ArrowEdgeShare) * span;
    edgeBoxes[i] = {left - margin, top - margin, right + margin, bottom + margin};
  });
  // The two indexes at once.
  parallelFor(BandedRenderer::pool(), 2, threads, [&](int which, int) {
    if (which == 0)
      cache.nodeIndex.build(boxes);
    else
      cache.edgeIndex.build(edgeBoxes);
  });
}

// How many pixels beyond an element's box in the world its drawing may
// reach: dots and lines have a floor on their size in pixels, and smoothing
// reaches a pixel further.
constexpr double ScreenMargin = 4.0;

} // namespace

std::shared_ptr<RenderCache> GlGraphRenderer::makeCache() {
  return std::make_shared<RenderCache>();
}

GlGraphRenderer::Drawn GlGraphRenderer::render(const GlGraphInputData& data, const Camera& camera,
                                               QPainter& painter, const QSizeF& viewport) {
  return render(data, camera, painter, viewport, QRectF(QPointF(0.0, 0.0), viewport));
}

GlGraphRenderer::Drawn GlGraphRenderer::render(const GlGraphInputData& data, const Camera& camera,
                                               QPainter& painter, const QSizeF& viewport, const QRectF& visible) {
  Drawn drawn;
  View view;
  if (!makeView(data, camera, viewport, view))
    return drawn;
  painter.save();
  Filtering filtering(painter);
  PassFrames frames(ScaledFrames::instance());
  const Pass pass = makePass(view, painter, visible, frames, filtering);
  TextureLookup textures;

  EdgeShape edgeShape;
  edgeShape.points.reserve(16);
  PenState pen;
  std::unique_ptr<Iterator<edge>> edges(view.graph->getEdgeIterator());
  while (edges->hasNext()) {
    const edge e = edges->next();
    if (shapeEdge(view, e, edgeShape) && meets(edgeShape, visible)) {
      drawEdge(painter, pass, e, edgeShape, textures, pen);
      ++drawn.edges;
    }
  }

  painter.setPen(Qt::NoPen);
  NodeShape nodeShape;
  BrushState brush;
  std::vector<LabelCandidate> candidates;
  LabelCandidate candidate;
  std::unique_ptr<Iterator<node>> nodes(view.graph->getNodeIterator());
  while (nodes->hasNext()) {
    const node n = nodes->next();
    shapeNode(view, n, nodeShape);
    if (meets(nodeShape, visible)) {
      drawNode(painter, pass, n, nodeShape, textures, brush);
      ++drawn.nodes;
    }
    if (view.roles.label && labelCandidate(view, n, candidate))
      candidates.push_back(candidate);
  }
  const std::vector<PlacedLabel> labels = placeLabels(candidates, view.picture, painter.font());
  drawLabels(painter, pass, labels);
  drawn.labels = labels.size();
  painter.restore();
  return drawn;
}

namespace {

// Bands and threads of a picture drawn in parallel: a few bands per thread,
// so that threads whose bands are quickly drawn take more; no band lower
// than BandedRenderer::MinBandHeight; and one thread for a picture with
// little in it.
constexpr int BandsPerThread = 4;
constexpr std::size_t WorkPerThread = 4000; // lines and dots drawn
constexpr std::size_t WholeWork = 16;       // lines and dots that a painter's call costs
// Elements per chunk of the shared pass, at the least; fewer of those the
// index found, which lie anywhere in memory and cost more each.
constexpr std::size_t MinChunk = 8192;
constexpr std::size_t MinMarkedChunk = 2048;
// A view showing less than this share of the scene's box uses the index.
constexpr double IndexedShare = 0.25;
// How far beyond the picture the lines and dots handed to the bands are
// kept, in pixels: their smoothing reaches a pixel beyond them.
constexpr double ItemMargin = 2.0;
// How many edges ahead the shared pass asks for the places of the ends.
constexpr std::size_t PrefetchAhead = 16;
// An element reaching over more rows than this is kept once, with the bands
// it reaches, instead of in the list of each.
constexpr double LongPixels = 48.0;

// The positions of a chunk [first, last) that the pass visits: every one, or
// those marked.
template <typename Visit>
void visitPositions(std::size_t first, std::size_t last, const std::vector<std::uint64_t>* marks, Visit&& visit) {
  if (!marks) {
    for (std::size_t p = first; p < last; ++p)
      visit(p);
    return;
  }
  for (std::size_t word = first / 64; word * 64 < last; ++word) {
    std::uint64_t bits = (*marks)[word];
    while (bits) {
      const std::size_t p = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      bits &= bits - 1;
      if (p >= first && p < last)
        visit(p);
    }
  }
}

std::uint32_t argbOf(const Color& c) {
  return static_cast<std::uint32_t>(c.a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
         static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
}

} // namespace

GlGraphRenderer::Drawn GlGraphRenderer::render(const GlGraphInputData& data, const Camera& camera, QImage& image,
                                               const QSizeF& viewport, int threads, const QColor& background,
                                               RenderCache* cache) {
  Drawn drawn;
  if (image.isNull())
    return drawn;
  // Threads asked for are used; else as many as there is work for.
  const bool automatic = threads < 1;
  if (automatic)
    threads = BandedRenderer::defaultThreadCount();
  View view;
  if (!makeView(data, camera, viewport, view)) {
    QPainter painter(&image);
    painter.fillRect(QRectF(QPointF(0.0, 0.0), viewport), background);
    return drawn;
  }
  // A cache in use by another picture (of another thread) is not shared.
  std::shared_ptr<RenderCache> own;
  std::unique_lock<std::mutex> lock;
  if (cache)
    lock = std::unique_lock<std::mutex>(cache->mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    own = makeCache();
    cache = own.get();
    lock = std::unique_lock<std::mutex>(cache->mutex);
  }
  RenderCache& c = *cache;
  c.order.update(view.graph);
  const ElementOrder& order = c.order;
  const RenderRoles& roles = view.roles;

  // The bands: a few for each thread that the work of the last picture
  // (before the first, the number of elements) keeps busy. A band costs a
  // painter of its own: a small picture is one band.
  int planned = threads;
  if (automatic) {
    const std::size_t estimate = c.lastWork > 0 ? c.lastWork : order.nodeCount() + order.edgeCount();
    planned = static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(threads, estimate / WorkPerThread)));
  }
  const int height = image.height();
  int bandCount = 1;
  if (planned > 1 && image.depth() == 32)
    bandCount = std::max(1, std::min(planned * BandsPerThread, height / BandedRenderer::MinBandHeight));
  const std::vector<QRect> bands = BandedRenderer::bands(image.size(), bandCount);
  std::vector<int> bandOfRow(static_cast<std::size_t>(std::max(1, height)), 0);
  for (int b = 0; b < static_cast<int>(bands.size()); ++b)
    for (int y = bands[b].top(); y <= bands[b].bottom(); ++y)
      bandOfRow[static_cast<std::size_t>(y)] = b;
  const auto bandOf = [&](double y) {
    if (!(y > 0.0))
      return 0;
    if (!(y < height - 1))
      return bandOfRow.back();
    return bandOfRow[static_cast<std::size_t>(y)];
  };

  // Which elements to look at: those the index finds near the view, when
  // the view shows a small part of a drawing that stays put; else all.
  const RenderCache::Key key = keyOf(view);
  const bool stable = c.lastKey == key;
  c.lastKey = key;
  const double margin = ScreenMargin / view.scale;
  const QRectF world(QPointF(-view.shift.x() / view.scale - margin, -view.shift.y() / view.scale - margin),
                     QPointF((viewport.width() - view.shift.x()) / view.scale + margin,
                             (viewport.height() - view.shift.y()) / view.scale + margin));
  const QRectF scene = camera.sceneBox();
  const bool zoomedIn = world.width() * world.height() < IndexedShare * scene.width() * scene.height();
  bool indexed = zoomedIn && c.indexed && c.indexKey == key;
  if (zoomedIn && !indexed && stable) {
    buildIndex(c, view, threads);
    c.indexKey = key;
    c.indexed = indexed = true;
  }
  if (indexed) {
    c.nodeMarks.assign((order.nodeCount() + 63) / 64, 0);
    c.edgeMarks.assign((order.edgeCount() + 63) / 64, 0);
    c.nodeIndex.mark(world, c.nodeMarks);
    c.edgeIndex.mark(world, c.edgeMarks);
  }

  // The shared pass, in chunks of the elements on every thread: each element
  // into the lists of the bands it may reach, in element order; lines and
  // dots ready to draw.
  // The elements the pass looks at: the marked ones, or all.
  std::size_t elements = 0;
  if (indexed) {
    for (const auto* marks : {&c.nodeMarks, &c.edgeMarks})
      for (const std::uint64_t word : *marks)
        elements += static_cast<std::size_t>(__builtin_popcountll(word));
  } else {
    elements = order.nodeCount() + order.edgeCount();
  }
  // A few chunks per thread: a thread held up elsewhere delays the pass by
  // less than a whole share.
  const int chunks = static_cast<int>(
      std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(threads) * 4,
                                                      elements / (indexed ? MinMarkedChunk : MinChunk))));
  // The lists keep their memory from picture to picture, unless the last
  // picture used under a quarter of it: a view zoomed in after showing the
  // whole of a large graph does not hold the whole graph's lists.
  {
    std::size_t used = 0, held = 0;
    const auto count = [&](const auto& list) {
      used += list.size() * sizeof(list[0]);
      held += list.capacity() * sizeof(list[0]);
    };
    for (const ChunkBins& chunk : c.bins) {
      for (const auto* lists : {&chunk.edges, &chunk.nodes})
        for (const auto& list : *lists)
          count(list);
      count(chunk.longEdges);
      count(chunk.longNodes);
    }
    const bool release = held > 4 * used + (1u << 20);
    const auto empty = [release](auto& list) {
      list.clear();
      if (release)
        list.shrink_to_fit();
    };
    c.bins.resize(static_cast<std::size_t>(chunks));
    for (ChunkBins& chunk : c.bins) {
      for (auto* lists : {&chunk.edges, &chunk.nodes}) {
        lists->resize(bands.size());
        for (auto& list : *lists)
          empty(list);
      }
      empty(chunk.longEdges);
      empty(chunk.longNodes);
    }
  }
  const auto bounds = [&](std::size_t count, int chunk) {
    // Chunks start on whole words of the marks.
    const auto at = [&](int k) {
      return std::min(count, (count * static_cast<std::size_t>(k) / static_cast<std::size_t>(chunks) + 63) / 64 * 64);
    };
    return std::make_pair(chunk == 0 ? std::size_t(0) : at(chunk), chunk == chunks - 1 ? count : at(chunk + 1));
  };
  const QRectF& picture = view.picture;
  const QRectF kept = picture.adjusted(-ItemMargin, -ItemMargin, ItemMargin, ItemMargin);
  // Fixed point: as fine as the picture's size leaves room for in 16 bits.
  int fraction = 4;
  while (fraction > 0 && (std::max(viewport.width(), viewport.height()) + 64.0) * (1 << fraction) > 32000.0)
    --fraction;
  const double unit = 1 << fraction;
  const double pixelsPerUnit = 1.0 / unit;
  const auto fixed = [unit](double v) {
    const double scaled = v * unit;
    return static_cast<std::int16_t>(static_cast<int>(scaled + (scaled < 0.0 ? -0.5 : 0.5)));
  };

  // Where the nodes are on screen, once each, when every node is looked at:
  // the edges then read their ends from one small array.
  const bool allNodes = !indexed;
  if (allNodes) {
    c.screen.resize(order.nodeIdBound());
    parallelFor(BandedRenderer::pool(), chunks, threads, [&](int chunk, int) {
      const auto range = bounds(order.nodeCount(), chunk);
      for (std::size_t p = range.first; p < range.second; ++p) {
        const node n = order.nodeAt(p);
        const Coord& at = roles.layout->getNodeValue(n);
        c.screen[n.id] = {static_cast<float>(view.scale * at.x + view.shift.x()),
                          static_cast<float>(view.scale * at.y + view.shift.y())};
      }
    });
  }
  const auto screenOf = [&](node n) {
    if (allNodes)
      return c.screen[n.id];
    const Coord& at = roles.layout->getNodeValue(n);
    return ScreenPoint{static_cast<float>(view.scale * at.x + view.shift.x()),
                       static_cast<float>(view.scale * at.y + view.shift.y())};
  };

  std::vector<std::size_t> chunkWork(static_cast<std::size_t>(chunks), 0);
  std::vector<Drawn> chunkDrawn(static_cast<std::size_t>(chunks));
  parallelFor(BandedRenderer::pool(), chunks, threads, [&](int chunk, int) {
    // Counted here, stored once at the end: the chunks' counters share
    // cache lines.
    std::size_t work = 0;
    Drawn placed;
    ChunkBins& bins = c.bins[static_cast<std::size_t>(chunk)];
    std::vector<LabelCandidate>& labels = bins.labels;
    // Into the lists of the bands that the rows top to bottom meet; once,
    // with those bands, when they are many.
    const auto place = [&](std::vector<std::vector<BinItem>>& perBand, std::vector<LongItem>& longs,
                           const BinItem& item, double top, double bottom, std::size_t weight) {
      const int first = bandOf(top), last = bandOf(bottom);
      work += weight * static_cast<std::size_t>(last - first + 1);
      if (bottom - top > LongPixels) {
        longs.push_back({item, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last)});
        return;
      }
      for (int band = first; band <= last; ++band)
        perBand[static_cast<std::size_t>(band)].push_back(item);
    };
    labels.clear();
    EdgeShape shape;
    shape.points.reserve(16);
    const auto edgeRange = bounds(order.edgeCount(), chunk);
    visitPositions(edgeRange.first, edgeRange.second, indexed ? &c.edgeMarks : nullptr, [&](std::size_t p) {
      // The ends of edges a little ahead, asked for now: their places are
      // anywhere in the array, and waiting for one at a time is what
      // costs.
      if (allNodes && p + PrefetchAhead < edgeRange.second) {
        const std::pair<node, node>& ahead = view.graph->getEnds(order.edgeAt(p + PrefetchAhead));
        if (ahead.first.id < c.screen.size() && ahead.second.id < c.screen.size()) {
          __builtin_prefetch(&c.screen[ahead.first.id]);
          __builtin_prefetch(&c.screen[ahead.second.id]);
        }
      }
      const edge e = order.edgeAt(p);
      const std::pair<node, node>& ends = view.graph->getEnds(e);
      const double wanted = std::abs(roles.size->getEdgeValue(e).width) * view.scale;
      // A thin straight line with no arrowhead: a line from the ends'
      // places alone.
      if (wanted < ThinEdgePixels && ends.first != ends.second && roles.layout->getEdgeValue(e).empty() &&
          !(roles.arrow && (roles.arrow->getEdgeValue(e) & 3) != 0) &&
          !(view.parallel->any() && view.parallel->find(e).count > 1)) {
        const ScreenPoint s0 = screenOf(ends.first), s1 = screenOf(ends.second);
        if (!(std::isfinite(s0.x) && std::isfinite(s0.y) && std::isfinite(s1.x) && std::isfinite(s1.y)))
          return;
        QPointF a(s0.x, s0.y), b(s1.x, s1.y);
        const bool inside = kept.contains(a) && kept.contains(b);
        if (!inside && !clipSegment(a, b, kept))
          return;
        Color color = roles.color->getEdgeValue(e);
        color.a = thinAlpha(color.a, wanted);
        const BinItem item{fixed(a.x()), fixed(a.y()), fixed(b.x()), fixed(b.y()), argbOf(color)};
        place(bins.edges, bins.longEdges, item, std::min(a.y(), b.y()) - 1.0, std::max(a.y(), b.y()) + 1.0, 1);
        ++placed.edges;
        return;
      }
      if (!shapeEdge(view, e, shape))
        return;
      double reach = 1.0;
      if (roles.arrow && (roles.arrow->getEdgeValue(e) & 3) != 0) {
        const QPointF span = shape.points.back() - shape.points.front();
        reach += ArrowEdgeShare * std::hypot(span.x(), span.y());
      }
      if (!meets(shape, picture.adjusted(-reach, -reach, reach, reach)))
        return;
      place(bins.edges, bins.longEdges, BinItem{BinItem::Whole, 0, 0, 0, static_cast<std::uint32_t>(p)},
            shape.top - reach, shape.bottom + reach, WholeWork);
      ++placed.edges;
    });
    NodeShape shapeOfNode;
    LabelCandidate candidate;
    const auto nodeRange = bounds(order.nodeCount(), chunk);
    visitPositions(nodeRange.first, nodeRange.second, indexed ? &c.nodeMarks : nullptr, [&](std::size_t p) {
      const node n = order.nodeAt(p);
      if (roles.label && labelCandidate(view, n, candidate))
        labels.push_back(candidate);
      const Size& size = roles.size->getNodeValue(n);
      if (std::max(std::abs(size.width), std::abs(size.height)) * view.scale < MinNodePixels) {
        // A dot.
        const ScreenPoint at = screenOf(n);
        const double reach = MinNodePixels / 2.0 + 1.0;
        if (!(at.x + reach >= picture.left() && at.x - reach <= picture.right() && at.y + reach >= picture.top() &&
              at.y - reach <= picture.bottom()))
          return;
        place(bins.nodes, bins.longNodes, BinItem{fixed(at.x), fixed(at.y), 0, 0, argbOf(roles.color->getNodeValue(n))},
              at.y - reach, at.y + reach, 1);
        ++placed.nodes;
        return;
      }
      shapeNode(view, n, shapeOfNode);
      if (!meets(shapeOfNode, picture.adjusted(-1.0, -1.0, 1.0, 1.0)))
        return;
      place(bins.nodes, bins.longNodes, BinItem{BinItem::Whole, 0, 0, 0, static_cast<std::uint32_t>(p)},
            shapeOfNode.rect.top() - 1.0, shapeOfNode.rect.bottom() + 1.0, WholeWork);
      ++placed.nodes;
    });
    chunkWork[static_cast<std::size_t>(chunk)] = work;
    chunkDrawn[static_cast<std::size_t>(chunk)] = placed;
  });

  // The work of the bands: a line or a dot is a few pixels written; any
  // other element a painter's call, many times that.
  std::size_t work = 0;
  for (const std::size_t w : chunkWork)
    work += w;
  for (const Drawn& d : chunkDrawn) {
    drawn.edges += d.edges;
    drawn.nodes += d.nodes;
  }
  std::vector<LabelCandidate> candidates;
  for (const ChunkBins& chunk : c.bins)
    candidates.insert(candidates.end(), chunk.labels.begin(), chunk.labels.end());
  const std::vector<PlacedLabel> labels = placeLabels(candidates, picture, QFont());
  drawn.labels = labels.size();

  c.lastWork = std::max<std::size_t>(1, work);
  const int drawing =
      automatic ? static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(threads, work / WorkPerThread)))
                : threads;
  // What a worker finds once and uses again in every band it draws: the
  // textures of paths, the scaled frames; found without a lock after the
  // first band.
  struct Worker {
    explicit Worker(ScaledFrames& shared) : frames(shared) {}
    PassFrames frames;
    TextureLookup textures;
  };
  std::vector<std::unique_ptr<Worker>> workers(static_cast<std::size_t>(drawing));
  // The items of band b, of one kind, in an order that does not depend on
  // how the picture is cut: short reach first, then long, each in element
  // order.
  const auto inBand = [&c](int b, auto ChunkBins::*perBand, auto ChunkBins::*longs, const auto& draw) {
    for (const ChunkBins& chunk : c.bins)
      for (const BinItem& item : (chunk.*perBand)[static_cast<std::size_t>(b)])
        draw(item);
    for (const ChunkBins& chunk : c.bins)
      for (const LongItem& item : chunk.*longs)
        if (item.first <= b && b <= item.last)
          draw(item.item);
  };
  BandedRenderer::render(image, bands, drawing, [&](QPainter& painter, const QRect& band, int b, int worker) {
    std::unique_ptr<Worker>& state = workers[static_cast<std::size_t>(worker)];
    if (!state)
      state = std::make_unique<Worker>(ScaledFrames::instance());
    painter.fillRect(band, background);
    painter.save();
    Filtering filtering(painter);
    const Pass pass = makePass(view, painter, QRectF(band), state->frames, filtering);
    const PixelCanvas& canvas = pass.canvas;
    TextureLookup& textures = state->textures;
    EdgeShape edgeShape;
    edgeShape.points.reserve(16);
    PenState pen;
    const auto drawEdgeItem = [&](const BinItem& item) {
      if (item.x0 == BinItem::Whole) {
        const edge e = order.edgeAt(item.value);
        if (!shapeEdge(view, e, edgeShape))
          return;
        drawEdge(painter, pass, e, edgeShape, textures, pen);
        return;
      }
      const QPointF from(item.x0 * pixelsPerUnit, item.y0 * pixelsPerUnit);
      const QPointF to(item.x1 * pixelsPerUnit, item.y1 * pixelsPerUnit);
      if (canvas.valid()) {
        canvas.line(from.x(), from.y(), to.x(), to.y(), qPremultiply(item.value));
        return;
      }
      filtering.set(true);
      pen.set = false;
      painter.setPen(QPen(QColor::fromRgba(item.value), 1.0, Qt::SolidLine, Qt::FlatCap));
      painter.drawLine(from, to);
    };
    inBand(b, &ChunkBins::edges, &ChunkBins::longEdges, drawEdgeItem);
    painter.setPen(Qt::NoPen);
    NodeShape nodeShape;
    BrushState brush;
    const auto drawNodeItem = [&](const BinItem& item) {
      if (item.x0 == BinItem::Whole) {
        const node n = order.nodeAt(item.value);
        shapeNode(view, n, nodeShape);
        drawNode(painter, pass, n, nodeShape, textures, brush);
        return;
      }
      const QPointF at(item.x0 * pixelsPerUnit, item.y0 * pixelsPerUnit);
      if (canvas.valid()) {
        canvas.dot(at.x(), at.y(), MinNodePixels, qPremultiply(item.value));
        return;
      }
      filtering.set(true);
      brush.set = false;
      painter.setBrush(QColor::fromRgba(item.value));
      const double half = MinNodePixels / 2.0;
      painter.drawEllipse(QRectF(at.x() - half, at.y() - half, MinNodePixels, MinNodePixels));
    };
    inBand(b, &ChunkBins::nodes, &ChunkBins::longNodes, drawNodeItem);
    drawLabels(painter, pass, labels);
    painter.restore();
  });
  return drawn;
}

} // namespace omx
