#include "ImageClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ConvexCut.h"

namespace omx {
namespace {

// Pixels beyond the view that are kept: smoothing reaches a pixel further.
constexpr double Margin = 2.0;
// No finer than this many places per texel: beyond, a texel covers more
// than two billion pixels.
constexpr double MaxFineness = 1 << 26;

// Two pixels mixed, a of x and b of y, a + b = 256, as a smoothing painter
// mixes the texels around the place it samples, but rounded: the painter
// mixes these places again, and rounds down.
inline std::uint32_t mix256(std::uint32_t x, std::uint32_t a, std::uint32_t y, std::uint32_t b) {
  std::uint32_t t = (x & 0xff00ffu) * a + (y & 0xff00ffu) * b + 0x800080u;
  t = (t >> 8) & 0xff00ffu;
  x = (((x >> 8) & 0xff00ffu) * a + ((y >> 8) & 0xff00ffu) * b + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// The texels of one axis, and the share of the second, that a smoothing
// painter mixes at place (in texels, a texel's middle at i + 0.5), the
// texels first to last repeated beyond them.
struct TexelPair {
  int first, second;
  std::uint32_t weight; // of second, of 256
};

TexelPair texelPair(double place, int first, int last) {
  const double p = std::min(std::max(place - 0.5, first - 2.0), last + 2.0);
  const auto fixed = static_cast<std::int64_t>(std::floor(p * 65536.0));
  TexelPair pair;
  const auto texel = static_cast<int>(fixed >> 16);
  pair.weight = static_cast<std::uint32_t>(fixed & 0xffff) >> 8;
  if (texel < first) {
    pair.first = pair.second = first;
  } else if (texel >= last) {
    pair.first = pair.second = last;
  } else {
    pair.first = texel;
    pair.second = texel + 1;
  }
  return pair;
}

// The odd number of places per texel that keeps a texel within MaxStretch
// pixels, for an axis drawn at that many pixels a texel.
double finenessFor(double pixelsPerTexel) {
  if (!(pixelsPerTexel > ImageClip::MaxStretch))
    return 1.0;
  double k = std::ceil(pixelsPerTexel / ImageClip::MaxStretch);
  if (std::fmod(k, 2.0) == 0.0)
    k += 1.0;
  return std::min(k, MaxFineness + 1.0);
}

// One axis of the clip: the places of the fine grid (k a texel) that the
// visible stretch [from, to] of the source needs, within the texels that
// the whole draw reaches ([low, high] of the source, its texels
// floor(low) to ceil(high) - 1), and the stretch of the source drawn.
struct Axis {
  double k = 1.0;
  double firstPlace = 0.0, lastPlace = 0.0; // of the fine grid
  double from = 0.0, to = 0.0;              // of the source drawn
};

Axis clipAxis(double from, double to, double low, double high, double pixelsPerTexel) {
  Axis axis;
  axis.k = finenessFor(pixelsPerTexel);
  const double k = axis.k;
  const double lowest = std::floor(low) * k, highest = std::ceil(high) * k - 1.0;
  // A place of the fine grid has its middle at (j + 0.5) / k; a pixel at
  // source s mixes the places around s k - 0.5, and one more each way is
  // kept.
  axis.firstPlace = std::max(lowest, std::floor(from * k - 0.5) - 1.0);
  axis.lastPlace = std::min(highest, std::floor(to * k - 0.5) + 2.0);
  axis.from = std::max(low, axis.firstPlace / k);
  axis.to = std::min(high, (axis.lastPlace + 1.0) / k);
  return axis;
}

bool finite(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

// The view's rectangle, mapped into target's coordinates, cut to target's
// rows and then to its columns, so that a thin band crossing a thin part
// of the view keeps only the stretch where the two meet.
QRectF shownPart(const QRectF& target, const QTransform& fromView, const QRectF& visible) {
  ConvexCut polygon;
  polygon.corners[0] = fromView.map(visible.topLeft());
  polygon.corners[1] = fromView.map(visible.topRight());
  polygon.corners[2] = fromView.map(visible.bottomRight());
  polygon.corners[3] = fromView.map(visible.bottomLeft());
  polygon.count = 4;
  polygon.keep([&](const QPointF& p) { return p.y() - target.top(); });
  polygon.keep([&](const QPointF& p) { return target.bottom() - p.y(); });
  polygon.keep([&](const QPointF& p) { return p.x() - target.left(); });
  polygon.keep([&](const QPointF& p) { return target.right() - p.x(); });
  if (polygon.count == 0)
    return QRectF();
  double left = polygon.corners[0].x(), right = left, top = polygon.corners[0].y(), bottom = top;
  for (int i = 1; i < polygon.count; ++i) {
    const QPointF& p = polygon.corners[i];
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom)) & target;
}

ImageClip clipImage(const QRectF& target, const QImage& image, const QRectF& source, const QTransform& toView,
                    const QRectF& visible) {
  ImageClip clip;
  const QRectF inImage = source & QRectF(image.rect());
  if (image.isNull() || !finite(target) || !finite(inImage) || !finite(visible) || target.isEmpty() ||
      inImage.isEmpty() || !toView.isInvertible())
    return clip;
  const QRectF t = target.normalized();
  // What the view shows of the target, in its own coordinates.
  const QRectF shown = shownPart(t, toView.inverted(), visible.adjusted(-Margin, -Margin, Margin, Margin));
  if (shown.isEmpty())
    return clip;
  // Texels per pixel, and the stretch of the source that shows.
  const double sx = source.width() / t.width(), sy = source.height() / t.height();
  const auto sourceX = [&](double x) { return source.left() + (x - t.left()) * sx; };
  const auto sourceY = [&](double y) { return source.top() + (y - t.top()) * sy; };
  const Axis across = clipAxis(sourceX(shown.left()), sourceX(shown.right()), inImage.left(), inImage.right(),
                               1.0 / sx);
  const Axis down = clipAxis(sourceY(shown.top()), sourceY(shown.bottom()), inImage.top(), inImage.bottom(),
                             1.0 / sy);
  if (!(across.from < across.to) || !(down.from < down.to))
    return clip;
  clip.target = QRectF(QPointF(t.left() + (across.from - source.left()) / sx, t.top() + (down.from - source.top()) / sy),
                       QPointF(t.left() + (across.to - source.left()) / sx, t.top() + (down.to - source.top()) / sy));
  if (across.k == 1.0 && down.k == 1.0) {
    clip.image = image;
    clip.source = QRectF(QPointF(across.from, down.from), QPointF(across.to, down.to));
    return clip;
  }

  // The places of the fine grid, each the bilinear mix of the texels around
  // it, as a smoothing painter samples the whole draw there.
  const QImage texels = image.format() == QImage::Format_ARGB32_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int columns = static_cast<int>(across.lastPlace - across.firstPlace) + 1;
  const int rows = static_cast<int>(down.lastPlace - down.firstPlace) + 1;
  QImage fine(columns, rows, QImage::Format_ARGB32_Premultiplied);
  if (fine.isNull())
    return ImageClip();
  const int firstColumn = static_cast<int>(std::floor(inImage.left()));
  const int lastColumn = static_cast<int>(std::ceil(inImage.right())) - 1;
  const int firstRow = static_cast<int>(std::floor(inImage.top()));
  const int lastRow = static_cast<int>(std::ceil(inImage.bottom())) - 1;
  std::vector<TexelPair> byColumn(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c)
    byColumn[static_cast<std::size_t>(c)] =
        texelPair((across.firstPlace + c + 0.5) / across.k, firstColumn, lastColumn);
  for (int r = 0; r < rows; ++r) {
    const TexelPair y = texelPair((down.firstPlace + r + 0.5) / down.k, firstRow, lastRow);
    const auto* above = reinterpret_cast<const std::uint32_t*>(texels.constScanLine(y.first));
    const auto* below = reinterpret_cast<const std::uint32_t*>(texels.constScanLine(y.second));
    auto* out = reinterpret_cast<std::uint32_t*>(fine.scanLine(r));
    for (int c = 0; c < columns; ++c) {
      const TexelPair& x = byColumn[static_cast<std::size_t>(c)];
      const std::uint32_t top = mix256(above[x.first], 256 - x.weight, above[x.second], x.weight);
      const std::uint32_t bottom = mix256(below[x.first], 256 - x.weight, below[x.second], x.weight);
      out[c] = mix256(top, 256 - y.weight, bottom, y.weight);
    }
  }
  clip.image = fine;
  clip.source = QRectF(QPointF(across.from * across.k - across.firstPlace, down.from * down.k - down.firstPlace),
                       QPointF(across.to * across.k - across.firstPlace, down.to * down.k - down.firstPlace));
  return clip;
}

} // namespace omx
