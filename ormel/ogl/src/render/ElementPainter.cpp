#include "ElementPainter.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRgb>

#include <ormel/AnimatedTexture.h>
#include <ormel/ColorProperty.h>
#include <ormel/IntegerProperty.h>
#include <ormel/StringProperty.h>

#include "EdgeShapes.h"
#include "FrameCache.h"
#include "ImageClip.h"
#include "TurnedImageRaster.h"

namespace omx {
namespace {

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

// A colour as the pixels of a canvas take it: premultiplied ARGB.
std::uint32_t premultiplied(const Color& c) {
  return qPremultiply(qRgba(c.r, c.g, c.b, c.a));
}

// The rows of image inked in the columns that the part of the draw of
// source into target that visible shows samples; empty when those columns
// are clear.
QRectF inkedRowsShown(PassFrames& frames, const QRect& ink, const QRectF& target, const QImage& image,
                      const QRectF& source, const QTransform& toPass, const QRectF& visible) {
  const QRectF shown = shownPart(target.normalized(), toPass.inverted(), visible.adjusted(-2.0, -2.0, 2.0, 2.0));
  if (shown.isEmpty())
    return QRectF();
  const double sx = source.width() / target.width();
  const double from = source.left() + (shown.left() - target.left()) * sx;
  const double to = source.left() + (shown.right() - target.left()) * sx;
  if (!(std::isfinite(from) && std::isfinite(to)))
    return QRectF(ink);
  // A pixel at column s of the source mixes the texels around s - 0.5,
  // directly or through the places a clip samples between them.
  const int first = static_cast<int>(std::max<double>(ink.left(), std::floor(std::min(from, to)) - 1.0));
  const int last = static_cast<int>(std::min<double>(ink.right(), std::floor(std::max(from, to)) + 1.0));
  const std::vector<PassFrames::InkRows>& columns = frames.inkColumns(image);
  int top = ink.bottom() + 1, bottom = ink.top() - 1;
  for (int c = first; c <= last; ++c) {
    top = std::min(top, columns[static_cast<std::size_t>(c)].first);
    bottom = std::max(bottom, columns[static_cast<std::size_t>(c)].last);
  }
  if (bottom < top)
    return QRectF();
  return QRectF(ink.left(), top, ink.width(), bottom - top + 1);
}

// The part of a filtered draw of image's texels source into target (in the
// coordinates that toPass turns and shifts onto those of the pass) that
// visible shows. Only the texels that are not wholly transparent, and two
// more each way for the filter to reach: beyond them the draw adds nothing
// to any pixel, and a frame of a disc on a clear ground leaves a third or
// more of a band's rectangle untouched. When inkedColumns, only the rows
// inked in the columns that show: a long band that shows a few columns near
// the disc's rim, few rows; a draw that shows most of its frame gains
// nothing by it, and would pay for the look in every band it is drawn in.
ImageClip clipFrame(PassFrames& frames, const QRectF& target, const QImage& image, const QRectF& source,
                    const QTransform& toPass, const QRectF& visible, bool inkedColumns) {
  const QRect ink = frames.inkRect(image);
  if (ink.isEmpty() || target.isEmpty() || source.isEmpty())
    return ImageClip();
  const QRectF rows =
      inkedColumns ? inkedRowsShown(frames, ink, target, image, source, toPass, visible) : QRectF(ink);
  if (rows.isEmpty())
    return ImageClip();
  const QRectF inked = source & rows.adjusted(-2.0, -2.0, 2.0, 2.0);
  if (inked.isEmpty())
    return ImageClip();
  QRectF drawn = target;
  if (inked != source) {
    const double sx = target.width() / source.width(), sy = target.height() / source.height();
    drawn = QRectF(QPointF(target.left() + (inked.left() - source.left()) * sx,
                           target.top() + (inked.top() - source.top()) * sy),
                   QSizeF(inked.width() * sx, inked.height() * sy));
  }
  // Only what the pass shows of the draw, however large it is: a node or a
  // band far larger than the view, or a long band crossing a thin band of
  // the picture, costs the pixels it covers there.
  return clipImage(drawn, image, inked, toPass, visible);
}

// Whether a band along points is a straight one along an axis, which is
// drawn as a frame turned by quarter turns and scaled into a rectangle.
bool alongAxis(const std::vector<QPointF>& points) {
  return points.size() == 2 && (points[1].x() == points[0].x() || points[1].y() == points[0].y());
}

double polylineLength(const std::vector<QPointF>& points) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i)
    total += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
  return total;
}

// The image a textured band that thickness draws from. A band much thinner
// than the frame is high would sample the frame's rows with gaps between
// them, the bilinear filter reaching only the nearest two: broken,
// flickering lines. The frame is first averaged down across the band (only)
// to twice the band's thickness, which the turned draw then halves:
// measured against pictures drawn four times as large and averaged down,
// that is closer than averaging to the thickness itself (which also washes
// out the sheet's colours) at 2 to 8 pixels.
const QImage& bandSource(PassFrames& frames, const QImage& frame, double thickness) {
  const int across = static_cast<int>(std::ceil(thickness));
  if (2 * across < frame.height() && frame.width() <= ScaledFrames::MaxSide)
    return frames.get(frame, 0, QSize(frame.width(), std::max(1, 2 * across)));
  return frame;
}

// Calls draw(target, sourceRect, segment) for each segment of the band of
// that thickness along points, total long, that comes near visible: the
// rectangle of band coordinates (x along the segment from its start, y
// across it) that the segment fills with its share sourceRect of source's
// width, and the transform from band coordinates onto the pass's. A
// segment that passes beside visible costs only this test.
template <typename Draw>
void forBandSegments(const std::vector<QPointF>& points, double thickness, double total, const QImage& source,
                     const QRectF& visible, Draw&& draw) {
  const double frameWidth = source.width();
  const double frameHeight = source.height();
  const double reach = thickness / 2.0 + 2.0;
  const QRectF near = visible.adjusted(-reach, -reach, reach, reach);
  double covered = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const QPointF& from = points[i - 1];
    const double dx = points[i].x() - from.x();
    const double dy = points[i].y() - from.y();
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0))
      continue;
    QPointF a = from, b = points[i];
    if (!clipSegment(a, b, near)) {
      covered += length;
      continue;
    }
    const double ux = dx / length;
    const double uy = dy / length;
    const QTransform segment(ux, uy, -uy, ux, from.x(), from.y());
    draw(QRectF(0.0, -thickness / 2.0, length, thickness),
         QRectF(frameWidth * covered / total, 0.0, frameWidth * length / total, frameHeight), segment);
    covered += length;
  }
}

// Appends the frame draw of clip, if anything of it shows.
void keepDraw(const ImageClip& clip, const QTransform& toPicture, std::vector<FrameDraw>& draws) {
  if (clip.empty())
    return;
  FrameDraw draw;
  draw.clip = clip;
  draw.toPicture = toPicture;
  draw.fromPicture = toPicture.inverted();
  const QRectF box = toPicture.mapRect(clip.target);
  draw.top = box.top();
  draw.bottom = box.bottom();
  draws.push_back(std::move(draw));
}

} // namespace

ElementPainter::ElementPainter(QPainter& painter, const PictureContext& context, const QRectF& visible,
                               PassFrames& frames, TextureLookup& textures)
    : painter_(painter), context_(context), visible_(visible), frames_(frames), textures_(textures) {
  setFiltering(true);
  base_ = painter.worldTransform();
  // Whole pixels of the rectangles are whole pixels of the device only
  // under a shift.
  blits_ = base_.type() <= QTransform::TxTranslate;
  canvas_ = PixelCanvas::of(painter, visible);
}

ElementPainter::Fade::Fade(ElementPainter& owner, double opacity) : owner_(owner) {
  if (!(opacity < 1.0))
    return;
  active_ = true;
  before_ = owner.painter_.opacity();
  owner.painter_.setOpacity(before_ * opacity);
  owner.fade_ = opacity;
}

ElementPainter::Fade::~Fade() {
  if (!active_)
    return;
  owner_.painter_.setOpacity(before_);
  owner_.fade_ = 1.0;
}

std::uint32_t ElementPainter::canvasInk(Color color) const {
  if (fade_ < 1.0)
    color.a = fadedAlpha(color.a, fade_);
  return premultiplied(color);
}

void ElementPainter::setFiltering(bool on) {
  if (filteringKnown_ && on == filtering_)
    return;
  painter_.setRenderHint(QPainter::Antialiasing, on);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, on);
  filtering_ = on;
  filteringKnown_ = true;
}

void ElementPainter::beginNodes() {
  painter_.setPen(Qt::NoPen);
}

void ElementPainter::drawLine(const QPointF& from, const QPointF& to, std::uint32_t argb) {
  if (canvas_.valid()) {
    canvas_.line(from.x(), from.y(), to.x(), to.y(), qPremultiply(argb));
    return;
  }
  setFiltering(true);
  penSet_ = false;
  painter_.setPen(QPen(QColor::fromRgba(argb), 1.0, Qt::SolidLine, Qt::FlatCap));
  painter_.drawLine(from, to);
}

void ElementPainter::drawDot(const QPointF& at, std::uint32_t argb) {
  if (canvas_.valid()) {
    canvas_.dot(at.x(), at.y(), MinNodePixels, qPremultiply(argb));
    return;
  }
  setFiltering(true);
  brushSet_ = false;
  painter_.setBrush(QColor::fromRgba(argb));
  const double half = MinNodePixels / 2.0;
  painter_.drawEllipse(QRectF(at.x() - half, at.y() - half, MinNodePixels, MinNodePixels));
}

bool ElementPainter::blitFrame(const QRectF& rect, int quarterTurns, const QImage& frame) {
  const double limit = ScaledFrames::MaxSide;
  if (!blits_ || !(rect.width() > 0.0 && rect.width() <= limit) ||
      !(rect.height() > 0.0 && rect.height() <= limit) || !(std::abs(rect.left()) < 1e9) ||
      !(std::abs(rect.top()) < 1e9))
    return false;
  const QRect pixels = pixelRect(rect);
  if (!cacheable(pixels))
    return false;
  const QImage& scaled = frames_.get(frame, quarterTurns, pixels.size());
  // Small frames straight into the pixels: the painter's call costs far
  // more than their few pixels.
  if (canvas_.valid() && !(fade_ < 1.0) && scaled.format() == QImage::Format_ARGB32_Premultiplied &&
      pixels.width() * pixels.height() <= DirectBlitPixels) {
    canvas_.blit(pixels.left(), pixels.top(), scaled);
    return true;
  }
  setFiltering(false);
  painter_.drawImage(pixels.topLeft(), scaled);
  return true;
}

void ElementPainter::drawClipped(const QRectF& target, const QImage& image, const QRectF& source,
                                 const QTransform& toPass) {
  const ImageClip clip = clipFrame(frames_, target, image, source, toPass, visible_, false);
  if (clip.empty())
    return;
  filteredPixels_ += clip.pixels();
  drawClip(clip, toPass);
}

void ElementPainter::drawClip(const ImageClip& clip, const QTransform& toPass) {
  const bool moved = !toPass.isIdentity();
  // A turned band goes straight into the pixels: the painter's filtered,
  // turned draw of an image is the bulk of a zoomed view's cost.
  if (moved && drawTurnedImage(canvas_, clip.target, clip.image, clip.source, toPass, fade_))
    return;
  if (moved)
    painter_.setWorldTransform(toPass * base_);
  painter_.drawImage(clip.target, clip.image, clip.source);
  if (moved)
    painter_.setWorldTransform(base_);
}

void ElementPainter::drawTexturedBand(const std::vector<QPointF>& points, double thickness, const QImage& frame) {
  const double total = polylineLength(points);
  if (!(total > 0.0))
    return;
  // A straight band along an axis is the frame turned by quarter turns and
  // scaled into a rectangle: blitted from the cache.
  if (alongAxis(points)) {
    const double dx = points[1].x() - points[0].x();
    const double dy = points[1].y() - points[0].y();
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
    if (blitFrame(rect, turns, frame))
      return;
  }

  setFiltering(true);
  const QImage& source = bandSource(frames_, frame, thickness);
  forBandSegments(points, thickness, total, source, visible_,
                  [&](const QRectF& target, const QRectF& part, const QTransform& segment) {
                    drawClipped(target, source, part, segment);
                  });
}

void ElementPainter::strokeNear(const std::vector<QPointF>& points, double thickness) {
  // Stroked whole, a line crossing a small view, or a thin band of the
  // picture, would cost its length in the world: only its runs near what
  // this pass draws are stroked, cut well outside it, so that what shows,
  // joins included, is drawn as whole.
  const double reach = thickness + 2.0;
  const QRectF near = visible_.adjusted(-reach, -reach, reach, reach);
  if (std::all_of(points.begin(), points.end(), [&near](const QPointF& p) { return near.contains(p); })) {
    painter_.drawPolyline(points.data(), static_cast<int>(points.size()));
    return;
  }
  const auto flush = [this] {
    if (run_.size() > 1)
      painter_.drawPolyline(run_.data(), static_cast<int>(run_.size()));
    run_.clear();
  };
  for (std::size_t i = 1; i < points.size(); ++i) {
    QPointF a = points[i - 1], b = points[i];
    if (!clipSegment(a, b, near)) {
      flush();
      continue;
    }
    if (!run_.empty() && run_.back() != a)
      flush();
    if (run_.empty())
      run_.push_back(a);
    run_.push_back(b);
  }
  flush();
}

void ElementPainter::drawArrowheads(const std::pair<node, node>& ends, const std::vector<QPointF>& points, int arrow,
                                    double thickness, const Color& color) {
  if (!hasArrowhead(arrow) || points.size() < 2 || ends.first == ends.second)
    return;
  const QPointF span = points.back() - points.front();
  const double length = std::hypot(span.x(), span.y());
  const auto at = [&](node n, bool atTarget) {
    const double radius = nodeRadius(context_, n);
    const double size = arrowheadLength(thickness, radius, length);
    if (size < ArrowMinPixels)
      return;
    QPointF tip, along;
    if (!arrowheadPlace(points, atTarget, radius, &tip, &along))
      return;
    setFiltering(true);
    drawArrowhead(painter_, tip, tip - along, size, toQColor(color));
  };
  if (arrow & ArrowAtTarget)
    at(ends.second, true);
  if (arrow & ArrowAtSource)
    at(ends.first, false);
}

void ElementPainter::prepareEdge(const PictureContext& context, edge e, const QRectF& picture, PassFrames& frames,
                                 TextureLookup& textures, LongLook& look, std::vector<FrameDraw>& draws) {
  look.isNode = false;
  look.e = e;
  look.kind = LongLook::Kind::Hidden;
  look.drawCount = 0;
  look.firstDraw = static_cast<std::uint32_t>(draws.size());
  look.opacity = context.edgeOpacity(e);
  if (!PictureContext::shown(look.opacity) || !shapeEdge(context, e, look.edgeShape))
    return;
  // As drawEdge() draws it; the filtered draws of a textured band, which
  // cost the most besides their pixels, are cut here for the picture.
  look.kind = LongLook::Kind::Edge;
  const EdgeShape& shape = look.edgeShape;
  const RenderRoles& roles = context.roles;
  if (shape.wanted < ThinEdgePixels || !roles.texture || alongAxis(shape.points))
    return;
  const AnimatedTexture* texture = textures.find(roles.texture->getEdgeValue(e));
  if (!texture)
    return;
  look.kind = LongLook::Kind::Frames;
  const double total = polylineLength(shape.points);
  if (!(total > 0.0))
    return;
  const QImage& frame = texture->frameFor(roles.frame ? roles.frame->getEdgeValue(e) : 0);
  const QImage& source = bandSource(frames, frame, shape.thickness);
  forBandSegments(shape.points, shape.thickness, total, source, picture,
                  [&](const QRectF& target, const QRectF& part, const QTransform& segment) {
                    keepDraw(clipFrame(frames, target, source, part, segment, picture, true), segment, draws);
                  });
  look.drawCount = static_cast<std::uint32_t>(draws.size()) - look.firstDraw;
}

void ElementPainter::prepareNode(const PictureContext& context, node n, const QRectF& picture, PassFrames& frames,
                                 TextureLookup& textures, LongLook& look, std::vector<FrameDraw>& draws) {
  look.isNode = true;
  look.n = n;
  look.kind = LongLook::Kind::Hidden;
  look.drawCount = 0;
  look.firstDraw = static_cast<std::uint32_t>(draws.size());
  look.opacity = context.nodeOpacity(n);
  if (!PictureContext::shown(look.opacity))
    return;
  shapeNode(context, n, look.nodeShape);
  // As drawNode() draws it; a textured node too large to blit is cut here
  // for the picture.
  look.kind = LongLook::Kind::Node;
  const NodeShape& shape = look.nodeShape;
  const double limit = ScaledFrames::MaxSide;
  if (shape.dot || !context.roles.texture || (shape.rect.width() <= limit && shape.rect.height() <= limit))
    return;
  const AnimatedTexture* texture = textures.find(context.roles.texture->getNodeValue(n));
  if (!texture)
    return;
  look.kind = LongLook::Kind::Frames;
  const QImage& frame = texture->frameFor(context.roles.frame ? context.roles.frame->getNodeValue(n) : 0);
  keepDraw(clipFrame(frames, shape.rect, frame, QRectF(frame.rect()), QTransform(), picture, true), QTransform(),
           draws);
  look.drawCount = static_cast<std::uint32_t>(draws.size()) - look.firstDraw;
}

void ElementPainter::drawLong(const LongLook& look) {
  switch (look.kind) {
  case LongLook::Kind::Hidden:
    return;
  case LongLook::Kind::Edge:
    drawEdge(look.e, look.edgeShape);
    return;
  case LongLook::Kind::Node:
    drawNode(look.n, look.nodeShape);
    return;
  case LongLook::Kind::Frames:
    break;
  }
  const Fade fade(*this, look.opacity);
  setFiltering(true);
  const QRectF seen = visible_.adjusted(-2.0, -2.0, 2.0, 2.0);
  for (std::uint32_t i = 0; i < look.drawCount; ++i) {
    const FrameDraw& draw = look.draws[i];
    if (draw.bottom < seen.top() || draw.top > seen.bottom())
      continue;
    // What this pass fills of the draw: the rest lies in other bands.
    const QRectF shown = shownPart(draw.clip.target, draw.fromPicture, seen);
    if (shown.isEmpty())
      continue;
    filteredPixels_ += shown.width() * shown.height();
    drawClip(draw.clip, draw.toPicture);
  }
  const RenderRoles& roles = context_.roles;
  if (!look.isNode && roles.arrow)
    drawArrowheads(look.edgeShape.ends, look.edgeShape.points, roles.arrow->getEdgeValue(look.e),
                   look.edgeShape.thickness, roles.color->getEdgeValue(look.e));
}

void ElementPainter::drawEdge(edge e, const EdgeShape& shape) {
  const RenderRoles& roles = context_.roles;
  const double opacity = context_.edgeOpacity(e);
  if (!PictureContext::shown(opacity))
    return;
  const Fade fade(*this, opacity);
  // An edge thinner than ThinEdgePixels is a line a pixel wide, textured
  // or not: its texture would not show.
  const bool thin = shape.wanted < ThinEdgePixels;
  const AnimatedTexture* texture =
      !thin && roles.texture ? textures_.find(roles.texture->getEdgeValue(e)) : nullptr;
  if (texture) {
    const int value = roles.frame ? roles.frame->getEdgeValue(e) : 0;
    drawTexturedBand(shape.points, shape.thickness, texture->frameFor(value));
    if (roles.arrow)
      drawArrowheads(shape.ends, shape.points, roles.arrow->getEdgeValue(e), shape.thickness,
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
  if (thin && canvas_.valid()) {
    const std::uint32_t ink = canvasInk(color);
    for (std::size_t i = 1; i < shape.points.size(); ++i)
      canvas_.line(shape.points[i - 1].x(), shape.points[i - 1].y(), shape.points[i].x(),
                       shape.points[i].y(), ink);
  } else {
    setFiltering(true);
    if (!penSet_ || color != penColor_ || shape.thickness != penWidth_) {
      painter_.setPen(QPen(QBrush(toQColor(color)), shape.thickness, Qt::SolidLine, Qt::FlatCap,
                          Qt::RoundJoin));
      penSet_ = true;
      penColor_ = color;
      penWidth_ = shape.thickness;
    }
    strokeNear(shape.points, shape.thickness);
  }
  if (roles.arrow)
    drawArrowheads(shape.ends, shape.points, roles.arrow->getEdgeValue(e), shape.thickness,
                   color);
}

void ElementPainter::drawNode(node n, const NodeShape& shape) {
  const RenderRoles& roles = context_.roles;
  const double opacity = context_.nodeOpacity(n);
  if (!PictureContext::shown(opacity))
    return;
  const Fade fade(*this, opacity);
  if (shape.dot && canvas_.valid()) {
    canvas_.dot(shape.centre.x(), shape.centre.y(), MinNodePixels, canvasInk(roles.color->getNodeValue(n)));
    return;
  }
  const AnimatedTexture* texture =
      !shape.dot && roles.texture ? textures_.find(roles.texture->getNodeValue(n)) : nullptr;
  if (texture) {
    const int value = roles.frame ? roles.frame->getNodeValue(n) : 0;
    const QImage& frame = texture->frameFor(value);
    if (!blitFrame(shape.rect, 0, frame)) {
      setFiltering(true);
      drawClipped(shape.rect, frame, QRectF(frame.rect()), QTransform());
    }
    return;
  }
  setFiltering(true);
  const Color& color = roles.color->getNodeValue(n);
  if (!brushSet_ || color != brushColor_) {
    painter_.setBrush(toQColor(color));
    brushSet_ = true;
    brushColor_ = color;
  }
  painter_.drawEllipse(shape.rect);
}

} // namespace omx
