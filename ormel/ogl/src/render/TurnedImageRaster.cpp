#include "TurnedImageRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "LineRaster.h"

namespace omx {
namespace {

using raster::floorInt;

constexpr double FixedScale = 65536.0;
constexpr int HalfTexel = 1 << 15;
// Texel places, and the steps between pixels, within this many texels fit
// 16.16 fixed point with room to step along a row.
constexpr double MaxTexelPlace = 1 << 14;

// Each of the four bytes of x times a / 255, rounded: two bytes at a time.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint32_t t = (x & 0xff00ffu) * a;
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// x and y mixed, a of x and b of y (a + b = 256), rounded down.
inline std::uint32_t mix256(std::uint32_t x, std::uint32_t a, std::uint32_t y, std::uint32_t b) {
  std::uint32_t t = (((x & 0xff00ffu) * a + (y & 0xff00ffu) * b) >> 8) & 0xff00ffu;
  x = (((x >> 8) & 0xff00ffu) * a + ((y >> 8) & 0xff00ffu) * b) & 0xff00ff00u;
  return x | t;
}

// The four texels around a place mixed, the place's fraction in 8 bits
// each way: across first, then down, as a smoothing painter mixes them
// where a texel covers more than a pixel.
inline std::uint32_t bilinearFine(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br,
                                  std::uint32_t dx, std::uint32_t dy) {
  const std::uint32_t top = mix256(tl, 256 - dx, tr, dx);
  const std::uint32_t bottom = mix256(bl, 256 - dx, br, dx);
  return mix256(top, 256 - dy, bottom, dy);
}

// The same in 4 bits each way (0 to 16) and one sum, as the painter mixes
// them where texels are small.
inline std::uint32_t bilinearCoarse(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br,
                                    std::uint32_t dx, std::uint32_t dy) {
  const std::uint32_t both = dx * dy;
  const std::uint32_t wtl = 256 - 16 * dx - 16 * dy + both, wtr = 16 * dx - both, wbl = 16 * dy - both, wbr = both;
  const std::uint32_t rb =
      (tl & 0xff00ffu) * wtl + (tr & 0xff00ffu) * wtr + (bl & 0xff00ffu) * wbl + (br & 0xff00ffu) * wbr;
  const std::uint32_t ag = ((tl >> 8) & 0xff00ffu) * wtl + ((tr >> 8) & 0xff00ffu) * wtr +
                           ((bl >> 8) & 0xff00ffu) * wbl + ((br >> 8) & 0xff00ffu) * wbr;
  return ((rb >> 8) & 0xff00ffu) | (ag & 0xff00ff00u);
}

// The texel of one axis at a place (16.16, half a texel taken off), and
// the one after it, within [first, last]: the sides repeated beyond them.
inline void texelPair(int place, int first, int last, int& one, int& two) {
  const int texel = place >> 16;
  if (texel < first) {
    one = two = first;
  } else if (texel >= last) {
    one = two = last;
  } else {
    one = texel;
    two = texel + 1;
  }
}

// The turned rectangle: its corners on the canvas, and the map from the
// canvas back into the rectangle's own coordinates.
struct Turned {
  QPointF corner[4];
  double c, s, ox, oy; // toCanvas: turned by (c, s), shifted by (ox, oy)
  double left, top, right, bottom;

  double localX(double x, double y) const { return c * (x - ox) + s * (y - oy); }
  double localY(double x, double y) const { return -s * (x - ox) + c * (y - oy); }

  // Where the line at height y crosses the rectangle; false when it does not.
  bool crossing(double y, double& from, double& to) const {
    bool any = false;
    for (int i = 0; i < 4; ++i) {
      const QPointF& p = corner[i];
      const QPointF& q = corner[(i + 1) % 4];
      if ((p.y() <= y && q.y() >= y) || (q.y() <= y && p.y() >= y)) {
        const double x = p.y() == q.y() ? (y == p.y() ? std::min(p.x(), q.x()) : p.x())
                                        : p.x() + (q.x() - p.x()) * (y - p.y()) / (q.y() - p.y());
        const double x2 = p.y() == q.y() ? std::max(p.x(), q.x()) : x;
        if (!any) {
          from = std::min(x, x2);
          to = std::max(x, x2);
          any = true;
        } else {
          from = std::min(from, std::min(x, x2));
          to = std::max(to, std::max(x, x2));
        }
      }
    }
    return any;
  }

  // The least and greatest x of the rectangle within rows [top, bottom].
  bool extent(double top, double bottom, double& from, double& to) const {
    bool any = false;
    const auto take = [&](double x) {
      from = any ? std::min(from, x) : x;
      to = any ? std::max(to, x) : x;
      any = true;
    };
    for (int i = 0; i < 4; ++i) {
      const QPointF& p = corner[i];
      const QPointF& q = corner[(i + 1) % 4];
      if (p.y() >= top && p.y() <= bottom)
        take(p.x());
      for (const double y : {top, bottom})
        if ((p.y() < y && q.y() > y) || (q.y() < y && p.y() > y))
          take(p.x() + (q.x() - p.x()) * (y - p.y()) / (q.y() - p.y()));
    }
    return any;
  }

  // The share of the pixel at (x, y) that the rectangle covers, of 255.
  int coverage(int x, int y) const {
    // The pixel's square in the rectangle's coordinates, cut by its sides.
    QPointF polygon[8] = {{localX(x, y), localY(x, y)},
                          {localX(x + 1.0, y), localY(x + 1.0, y)},
                          {localX(x + 1.0, y + 1.0), localY(x + 1.0, y + 1.0)},
                          {localX(x, y + 1.0), localY(x, y + 1.0)}};
    QPointF cut[8];
    int count = 4;
    const auto keep = [&](const auto& side) {
      int kept = 0;
      for (int i = 0; i < count; ++i) {
        const QPointF& p = polygon[i];
        const QPointF& q = polygon[(i + 1) % count];
        const double sp = side(p), sq = side(q);
        if (sp >= 0.0 && kept < 8)
          cut[kept++] = p;
        if ((sp >= 0.0) != (sq >= 0.0) && kept < 8)
          cut[kept++] = p + (q - p) * (sp / (sp - sq));
      }
      std::copy(cut, cut + kept, polygon);
      count = kept;
    };
    keep([this](const QPointF& p) { return p.x() - left; });
    keep([this](const QPointF& p) { return right - p.x(); });
    keep([this](const QPointF& p) { return p.y() - top; });
    keep([this](const QPointF& p) { return bottom - p.y(); });
    double area = 0.0;
    for (int i = 0; i < count; ++i) {
      const QPointF& p = polygon[i];
      const QPointF& q = polygon[(i + 1) % count];
      area += p.x() * q.y() - q.x() * p.y();
    }
    area = std::abs(area) * 0.5;
    return std::min(255, static_cast<int>(area * 255.0 + 0.5));
  }
};

bool turnsAndShifts(const QTransform& t) {
  if (t.type() > QTransform::TxRotate)
    return false;
  const double c = t.m11(), s = t.m12();
  return t.m22() == c && t.m21() == -s && std::abs(c * c + s * s - 1.0) < 1e-9;
}

} // namespace

bool drawTurnedImage(const PixelCanvas& canvas, const QRectF& target, const QImage& image, const QRectF& source,
                     const QTransform& toCanvas, double opacity) {
  if (!canvas.valid() || image.format() != QImage::Format_ARGB32_Premultiplied || !turnsAndShifts(toCanvas))
    return false;
  const QRectF t = target.normalized();
  if (!(t.width() > 0.0) || !(t.height() > 0.0) || !(source.width() > 0.0) || !(source.height() > 0.0))
    return true;
  const int alpha = static_cast<int>(std::lround(std::min(1.0, std::max(0.0, opacity)) * 256.0));
  if (alpha <= 0)
    return true;

  // The texels that the draw reads, those of source's whole-texel box.
  const int firstColumn = std::max(0, floorInt(source.left()));
  const int lastColumn = std::min(image.width(), -floorInt(-source.right())) - 1;
  const int firstRow = std::max(0, floorInt(source.top()));
  const int lastRow = std::min(image.height(), -floorInt(-source.bottom())) - 1;
  if (firstColumn > lastColumn || firstRow > lastRow)
    return true;

  Turned turned;
  turned.c = toCanvas.m11();
  turned.s = toCanvas.m12();
  turned.ox = toCanvas.dx();
  turned.oy = toCanvas.dy();
  turned.left = t.left();
  turned.top = t.top();
  turned.right = t.right();
  turned.bottom = t.bottom();
  turned.corner[0] = toCanvas.map(t.topLeft());
  turned.corner[1] = toCanvas.map(t.topRight());
  turned.corner[2] = toCanvas.map(t.bottomRight());
  turned.corner[3] = toCanvas.map(t.bottomLeft());
  double minY = turned.corner[0].y(), maxY = minY;
  for (const QPointF& p : turned.corner) {
    if (!(std::abs(p.x()) < 1e8) || !(std::abs(p.y()) < 1e8))
      return false;
    minY = std::min(minY, p.y());
    maxY = std::max(maxY, p.y());
  }

  // Texels per pixel along the rectangle's sides, and the step of a texel
  // place from one pixel of a row to the next.
  const double kx = source.width() / t.width(), ky = source.height() / t.height();
  const double uAlongRow = turned.c * kx, vAlongRow = -turned.s * ky;
  const double reach = 2.0 * (std::abs(kx) + std::abs(ky)) + 2.0;
  if (!(std::max(std::abs(source.left()), std::abs(source.right())) + reach < MaxTexelPlace) ||
      !(std::max(std::abs(source.top()), std::abs(source.bottom())) + reach < MaxTexelPlace))
    return false;
  const auto u = [&](double x, double y) { return source.left() + (turned.localX(x, y) - t.left()) * kx; };
  const auto v = [&](double x, double y) { return source.top() + (turned.localY(x, y) - t.top()) * ky; };
  const int fdx = static_cast<int>(uAlongRow * FixedScale);
  const int fdy = static_cast<int>(vAlongRow * FixedScale);
  // Where a texel covers eight pixels or more along either side, the
  // painter mixes in 8 bits; elsewhere in 4, but for texels at the sides.
  const bool fine = std::abs(turned.c * kx) < 0.125 || std::abs(turned.c * ky) < 0.125;

  const raster::Limits limits = canvas.limits();
  const int rowFrom = std::max(limits.top, floorInt(minY));
  const int rowTo = std::min(limits.bottom, -floorInt(-maxY));
  const uchar* bits = image.constBits();
  const qsizetype stride = image.bytesPerLine();
  for (int y = rowFrom; y < rowTo; ++y) {
    double outerFrom, outerTo;
    if (!turned.extent(y, y + 1.0, outerFrom, outerTo))
      continue;
    const int xFrom = std::max(limits.left, floorInt(outerFrom));
    const int xTo = std::min(limits.right, -floorInt(-outerTo));
    if (xFrom >= xTo)
      continue;
    // The pixels wholly inside: their four corners are.
    int fullFrom = 0, fullTo = 0;
    double f0, t0, f1, t1;
    if (y >= minY && y + 1.0 <= maxY && turned.crossing(y, f0, t0) && turned.crossing(y + 1.0, f1, t1)) {
      const double innerFrom = std::max(f0, f1), innerTo = std::min(t0, t1);
      if (innerTo - innerFrom >= 1.0) {
        fullFrom = -floorInt(-innerFrom);
        fullTo = floorInt(innerTo);
      }
    }
    const double cx = xFrom + 0.5, cy = y + 0.5;
    int fx = static_cast<int>(u(cx, cy) * FixedScale) - HalfTexel;
    int fy = static_cast<int>(v(cx, cy) * FixedScale) - HalfTexel;
    std::uint32_t* pixel = canvas.pixel(xFrom, y);
    for (int x = xFrom; x < xTo; ++x, ++pixel, fx += fdx, fy += fdy) {
      int x1, x2, y1, y2;
      texelPair(fx, firstColumn, lastColumn, x1, x2);
      texelPair(fy, firstRow, lastRow, y1, y2);
      const auto* above = reinterpret_cast<const std::uint32_t*>(bits + y1 * stride);
      const auto* below = reinterpret_cast<const std::uint32_t*>(bits + y2 * stride);
      const std::uint32_t tl = above[x1], tr = above[x2], bl = below[x1], br = below[x2];
      if ((tl | tr | bl | br) == 0)
        continue;
      const int cover = x >= fullFrom && x < fullTo ? 255 : turned.coverage(x, y);
      const std::uint32_t weight = static_cast<std::uint32_t>(cover * alpha) >> 8;
      if (weight == 0)
        continue;
      std::uint32_t ink = fine || x1 == x2 || y1 == y2
                              ? bilinearFine(tl, tr, bl, br, (fx & 0xffff) >> 8, (fy & 0xffff) >> 8)
                              : bilinearCoarse(tl, tr, bl, br, (((fx & 0xffff) >> 8) + 8) >> 4,
                                               (((fy & 0xffff) >> 8) + 8) >> 4);
      if (weight < 255)
        ink = byteMul(ink, weight);
      const std::uint32_t a = ink >> 24;
      if (a == 255)
        *pixel = ink;
      else if (ink != 0)
        *pixel = ink + byteMul(*pixel, 255u - a);
    }
  }
  return true;
}

} // namespace omx
