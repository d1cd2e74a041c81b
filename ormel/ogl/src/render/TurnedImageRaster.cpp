#include "TurnedImageRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "ConvexCut.h"
#include "LineRaster.h"

namespace omx {
namespace {

using raster::floorInt;

constexpr double FixedScale = 65536.0;
constexpr int HalfTexel = 1 << 15;
// Texel places, and the steps between pixels, within this many texels fit
// 16.16 fixed point with room to step along a row.
constexpr double MaxTexelPlace = 1 << 14;

// x and y mixed, a of x and b of y (a + b = 256), rounded down.
inline std::uint32_t mix256(std::uint32_t x, std::uint32_t a, std::uint32_t y, std::uint32_t b) {
  std::uint32_t t = (((x & 0xff00ffu) * a + (y & 0xff00ffu) * b) >> 8) & 0xff00ffu;
  x = (((x >> 8) & 0xff00ffu) * a + ((y >> 8) & 0xff00ffu) * b) & 0xff00ff00u;
  return x | t;
}

// The four texels around a place mixed, the place's fraction in 8 bits
// each way: across first, then down, as a smoothing painter mixes them
// where a texel covers eight pixels or more along a side.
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

// The texels that a draw reads: rows of premultiplied ARGB32, and the
// whole-texel box of the source within them.
struct Texels {
  const uchar* bits;
  qsizetype stride;
  int firstColumn, lastColumn, firstRow, lastRow;
  bool fine; // 8 bits a place everywhere, else 4 but at the sides

  const std::uint32_t* row(int y) const { return reinterpret_cast<const std::uint32_t*>(bits + y * stride); }
};

// Blends the texels at the place (fx, fy) into one pixel, at the weight
// (of 255) that weigh() gives: the pixel's share of the rectangle times the
// opacity, asked for only where the texels are not all clear.
template <typename Weigh>
inline void blendOne(const Texels& texels, int fx, int fy, const Weigh& weigh, std::uint32_t* pixel) {
  int x1, x2, y1, y2;
  texelPair(fx, texels.firstColumn, texels.lastColumn, x1, x2);
  texelPair(fy, texels.firstRow, texels.lastRow, y1, y2);
  const std::uint32_t* above = texels.row(y1);
  const std::uint32_t* below = texels.row(y2);
  const std::uint32_t tl = above[x1], tr = above[x2], bl = below[x1], br = below[x2];
  if ((tl | tr | bl | br) == 0)
    return;
  const std::uint32_t weight = weigh();
  if (weight == 0)
    return;
  std::uint32_t ink = texels.fine || x1 == x2 || y1 == y2
                          ? bilinearFine(tl, tr, bl, br, (fx & 0xffff) >> 8, (fy & 0xffff) >> 8)
                          : bilinearCoarse(tl, tr, bl, br, (((fx & 0xffff) >> 8) + 8) >> 4,
                                           (((fy & 0xffff) >> 8) + 8) >> 4);
  if (weight < 255)
    ink = raster::byteMul(ink, weight);
  const std::uint32_t a = ink >> 24;
  if (a == 255)
    *pixel = ink;
  else if (ink != 0)
    *pixel = ink + raster::byteMul(*pixel, 255u - a);
}

// Each 16-bit lane of x (at most 255) times that of a (at most 255) / 255,
// rounded, as byteMul does.
inline __m128i mulLanes(__m128i x, __m128i a) {
  const __m128i t = _mm_mullo_epi16(x, a);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

// x and y mixed, per 16-bit lane: 256 - b of x and b of y, rounded down.
inline __m128i mixLanes(__m128i x, __m128i y, __m128i b) {
  const __m128i a = _mm_sub_epi16(_mm_set1_epi16(256), b);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, a), _mm_mullo_epi16(y, b)), 8);
}

// Two pixels' four texels, each a 16-bit lane a channel, mixed with the
// places' fractions dx and dy (each the same in a pixel's four lanes).
inline __m128i bilinearLanes(bool fine, __m128i tl, __m128i tr, __m128i bl, __m128i br, __m128i dx, __m128i dy) {
  if (fine)
    return mixLanes(mixLanes(tl, tr, dx), mixLanes(bl, br, dx), dy);
  const __m128i both = _mm_mullo_epi16(dx, dy);
  const __m128i dx16 = _mm_slli_epi16(dx, 4), dy16 = _mm_slli_epi16(dy, 4);
  const __m128i wtl = _mm_add_epi16(_mm_sub_epi16(_mm_set1_epi16(256), _mm_add_epi16(dx16, dy16)), both);
  const __m128i sum = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(tl, wtl), _mm_mullo_epi16(tr, _mm_sub_epi16(dx16, both))),
      _mm_add_epi16(_mm_mullo_epi16(bl, _mm_sub_epi16(dy16, both)), _mm_mullo_epi16(br, both)));
  return _mm_srli_epi16(sum, 8);
}

// The fractions of four places (16.16), in 8 bits, or in 4 (0 to 16),
// each spread over the four lanes of its pixel: pixels 0 and 1, 2 and 3.
inline void fractions(bool fine, __m128i places, __m128i& first, __m128i& second) {
  __m128i f = _mm_srli_epi32(_mm_and_si128(places, _mm_set1_epi32(0xffff)), 8);
  if (!fine)
    f = _mm_srli_epi32(_mm_add_epi32(f, _mm_set1_epi32(8)), 4);
  f = _mm_packs_epi32(f, f);       // f0 f1 f2 f3 f0 f1 f2 f3
  f = _mm_unpacklo_epi16(f, f);    // f0 f0 f1 f1 f2 f2 f3 f3
  first = _mm_unpacklo_epi32(f, f);
  second = _mm_unpackhi_epi32(f, f);
}

// Four pixels of a row from the places fx, fx + fdx, ... (and fy
// likewise), none of which needs a texel at the sides of the texels, at
// the weights (of 255, each pixel's share of the rectangle times the
// opacity) that weigh(w) puts into w, asked for only where the texels are
// not all clear.
template <typename Weigh>
inline void blendFour(const Texels& texels, int fx, int fy, int fdx, int fdy, const Weigh& weigh,
                      std::uint32_t* pixel) {
  const std::uint32_t* at[4] = {texels.row(fy >> 16) + (fx >> 16),
                                 texels.row((fy + fdy) >> 16) + ((fx + fdx) >> 16),
                                 texels.row((fy + 2 * fdy) >> 16) + ((fx + 2 * fdx) >> 16),
                                 texels.row((fy + 3 * fdy) >> 16) + ((fx + 3 * fdx) >> 16)};
  const auto pair = [&](int i, qsizetype down) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(reinterpret_cast<const uchar*>(at[i]) + down));
  };
  const qsizetype down = texels.stride;
  // tl tr of pixels 0 and 1, then of 2 and 3; bl br likewise.
  const __m128i top01 = _mm_unpacklo_epi64(pair(0, 0), pair(1, 0));
  const __m128i top23 = _mm_unpacklo_epi64(pair(2, 0), pair(3, 0));
  const __m128i bottom01 = _mm_unpacklo_epi64(pair(0, down), pair(1, down));
  const __m128i bottom23 = _mm_unpacklo_epi64(pair(2, down), pair(3, down));
  const __m128i zero = _mm_setzero_si128();
  const __m128i any = _mm_or_si128(_mm_or_si128(top01, top23), _mm_or_si128(bottom01, bottom23));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xffff)
    return;
  // Left texels of the four pixels, and right ones: t0 t1 t2 t3.
  const __m128i t01 = _mm_shuffle_epi32(top01, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i t23 = _mm_shuffle_epi32(top23, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i b01 = _mm_shuffle_epi32(bottom01, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i b23 = _mm_shuffle_epi32(bottom23, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i tl = _mm_unpacklo_epi64(t01, t23), tr = _mm_unpackhi_epi64(t01, t23);
  const __m128i bl = _mm_unpacklo_epi64(b01, b23), br = _mm_unpackhi_epi64(b01, b23);

  const __m128i places_x = _mm_setr_epi32(fx, fx + fdx, fx + 2 * fdx, fx + 3 * fdx);
  const __m128i places_y = _mm_setr_epi32(fy, fy + fdy, fy + 2 * fdy, fy + 3 * fdy);
  __m128i dx01, dx23, dy01, dy23;
  fractions(texels.fine, places_x, dx01, dx23);
  fractions(texels.fine, places_y, dy01, dy23);
  __m128i ink01 = bilinearLanes(texels.fine, _mm_unpacklo_epi8(tl, zero), _mm_unpacklo_epi8(tr, zero),
                                _mm_unpacklo_epi8(bl, zero), _mm_unpacklo_epi8(br, zero), dx01, dy01);
  __m128i ink23 = bilinearLanes(texels.fine, _mm_unpackhi_epi8(tl, zero), _mm_unpackhi_epi8(tr, zero),
                                _mm_unpackhi_epi8(bl, zero), _mm_unpackhi_epi8(br, zero), dx23, dy23);
  std::uint32_t w[4];
  weigh(w);
  if ((w[0] & w[1] & w[2] & w[3]) != 255) {
    const auto spread = [](std::uint32_t a, std::uint32_t b) {
      const __m128i both = _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), 0, 0);
      return _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_unpacklo_epi32(both, both), 0xa0), 0xa0);
    };
    ink01 = mulLanes(ink01, spread(w[0], w[1]));
    ink23 = mulLanes(ink23, spread(w[2], w[3]));
  }
  const __m128i full = _mm_set1_epi16(255);
  auto* to = reinterpret_cast<__m128i*>(pixel);
  const __m128i opaque = _mm_and_si128(_mm_cmpeq_epi16(ink01, full), _mm_cmpeq_epi16(ink23, full));
  if ((_mm_movemask_epi8(opaque) & 0xc0c0) == 0xc0c0) {
    // All four alphas full: the ink replaces what is there.
    _mm_storeu_si128(to, _mm_packus_epi16(ink01, ink23));
    return;
  }
  // Source-over: what is there times 255 less the ink's alpha, plus the ink.
  const __m128i left01 = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(ink01, 0xff), 0xff));
  const __m128i left23 = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(ink23, 0xff), 0xff));
  const __m128i there = _mm_loadu_si128(to);
  const __m128i kept01 = mulLanes(_mm_unpacklo_epi8(there, zero), left01);
  const __m128i kept23 = mulLanes(_mm_unpackhi_epi8(there, zero), left23);
  _mm_storeu_si128(to, _mm_packus_epi16(_mm_add_epi16(kept01, ink01), _mm_add_epi16(kept23, ink23)));
}

inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The steps k in [from, to) for which the place start + k step (16.16)
// lies in texels [first, last): narrows [from, to).
inline void stepsWithin(int start, int step, int first, int last, int& from, int& to) {
  const std::int64_t low = static_cast<std::int64_t>(first) << 16, high = (static_cast<std::int64_t>(last) << 16) - 1;
  if (step == 0) {
    if (start < low || start > high)
      to = from;
    return;
  }
  std::int64_t a, b; // a <= k <= b
  if (step > 0) {
    a = -floorDiv(start - low, step);
    b = floorDiv(high - start, step);
  } else {
    a = -floorDiv(high - start, -step);
    b = floorDiv(start - low, -step);
  }
  from = static_cast<int>(std::max<std::int64_t>(from, a));
  to = static_cast<int>(std::min<std::int64_t>(to, b + 1));
  if (to < from)
    to = from;
}

// The turned rectangle: its corners on the canvas, its sides as x along
// y, and the map from the canvas back into its own coordinates.
struct Turned {
  QPointF corner[4];
  double c, s, ox, oy; // toCanvas: turned by (c, s), shifted by (ox, oy)
  double left, top, right, bottom;
  struct Side {
    double low, high; // its rows
    double x, slope;  // x at low, and per row
    double otherX;    // the far end's x, for a side along a row
  } side[4];
  // A pixel's square reaches this far each way across any side, and
  // coverage() is quadratic within b of either end of that reach.
  double a, b, reach, twiceAB;

  void prepare() {
    for (int i = 0; i < 4; ++i) {
      QPointF p = corner[i], q = corner[(i + 1) % 4];
      if (q.y() < p.y())
        std::swap(p, q);
      const double rows = q.y() - p.y();
      side[i] = Side{p.y(), q.y(), p.x(), rows > 0.0 ? (q.x() - p.x()) / rows : 0.0, q.x()};
    }
    a = std::max(std::abs(c), std::abs(s));
    b = std::min(std::abs(c), std::abs(s));
    reach = (a + b) / 2.0;
    twiceAB = 2.0 * a * b;
  }

  double localX(double x, double y) const { return c * (x - ox) + s * (y - oy); }
  double localY(double x, double y) const { return -s * (x - ox) + c * (y - oy); }

  // Where the line at height y crosses the rectangle; false when it does not.
  bool crossing(double y, double& from, double& to) const {
    bool any = false;
    const auto take = [&](double x) {
      from = any ? std::min(from, x) : x;
      to = any ? std::max(to, x) : x;
      any = true;
    };
    for (const Side& e : side) {
      if (y < e.low || y > e.high)
        continue;
      if (e.high == e.low) {
        take(e.x);
        take(e.otherX);
      } else {
        take(e.x + (y - e.low) * e.slope);
      }
    }
    return any;
  }

  // The share of a pixel's square that lies within distance of a side,
  // inside it, its middle at that distance (negative outside).
  double within(double distance) const {
    const double t = distance + reach;
    if (t <= 0.0)
      return 0.0;
    if (t >= a + b)
      return 1.0;
    if (b < 1e-9)
      return t / a;
    if (t < b)
      return t * t / twiceAB;
    if (t <= a)
      return (t - b / 2.0) / a;
    const double r = a + b - t;
    return 1.0 - r * r / twiceAB;
  }

  // The share of the pixel at (x, y) that the rectangle covers, of 255.
  int coverage(int x, int y) const {
    const double lx = localX(x + 0.5, y + 0.5), ly = localY(x + 0.5, y + 0.5);
    const double l = lx - left, r = right - lx, t = ly - top, d = bottom - ly;
    double share;
    if (std::min(l, r) >= reach)
      share = within(t) + within(d) - 1.0; // between the ends: only the long sides cut it
    else if (std::min(t, d) >= reach)
      share = within(l) + within(r) - 1.0;
    else if (std::min(std::min(l, r), std::min(t, d)) <= -reach)
      share = 0.0;
    else
      share = cornerShare(x, y);
    return std::max(0, std::min(255, static_cast<int>(share * 255.0 + 0.5)));
  }

  // Near a corner: the pixel's square cut by the four sides.
  double cornerShare(int x, int y) const {
    ConvexCut polygon;
    polygon.corners[0] = {localX(x, y), localY(x, y)};
    polygon.corners[1] = {localX(x + 1.0, y), localY(x + 1.0, y)};
    polygon.corners[2] = {localX(x + 1.0, y + 1.0), localY(x + 1.0, y + 1.0)};
    polygon.corners[3] = {localX(x, y + 1.0), localY(x, y + 1.0)};
    polygon.count = 4;
    polygon.keep([this](const QPointF& p) { return p.x() - left; });
    polygon.keep([this](const QPointF& p) { return right - p.x(); });
    polygon.keep([this](const QPointF& p) { return p.y() - top; });
    polygon.keep([this](const QPointF& p) { return bottom - p.y(); });
    double area = 0.0;
    for (int i = 0; i < polygon.count; ++i) {
      const QPointF& p = polygon.corners[i];
      const QPointF& q = polygon.corners[(i + 1) % polygon.count];
      area += p.x() * q.y() - q.x() * p.y();
    }
    return std::abs(area) * 0.5;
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
  const Texels texels{image.constBits(), image.bytesPerLine(), firstColumn, lastColumn, firstRow, lastRow, fine};
  const std::uint32_t inside = static_cast<std::uint32_t>(255 * alpha) >> 8;

  const raster::Limits limits = canvas.limits();
  const int rowFrom = std::max(limits.top, floorInt(minY));
  const int rowTo = std::min(limits.bottom, -floorInt(-maxY));
  turned.prepare();
  // Where the rows' lines cross the rectangle, the one below each row
  // being the one above the next.
  double aboveFrom = 0.0, aboveTo = 0.0;
  bool aboveCrosses = turned.crossing(rowFrom, aboveFrom, aboveTo);
  for (int y = rowFrom; y < rowTo; ++y) {
    double belowFrom = 0.0, belowTo = 0.0;
    const bool belowCrosses = turned.crossing(y + 1.0, belowFrom, belowTo);
    const bool crossesAbove = aboveCrosses;
    const double f0 = aboveFrom, t0 = aboveTo;
    aboveCrosses = belowCrosses;
    aboveFrom = belowFrom;
    aboveTo = belowTo;
    // What the row reaches: where its lines cross, and the corners within.
    bool any = false;
    double outerFrom = 0.0, outerTo = 0.0;
    const auto take = [&](double from, double to) {
      outerFrom = any ? std::min(outerFrom, from) : from;
      outerTo = any ? std::max(outerTo, to) : to;
      any = true;
    };
    if (crossesAbove)
      take(f0, t0);
    if (belowCrosses)
      take(belowFrom, belowTo);
    for (const QPointF& p : turned.corner)
      if (p.y() > y && p.y() < y + 1.0)
        take(p.x(), p.x());
    if (!any)
      continue;
    const int xFrom = std::max(limits.left, floorInt(outerFrom));
    const int xTo = std::min(limits.right, -floorInt(-outerTo));
    if (xFrom >= xTo)
      continue;
    const double cx = xFrom + 0.5, cy = y + 0.5;
    int fx = static_cast<int>(u(cx, cy) * FixedScale) - HalfTexel;
    int fy = static_cast<int>(v(cx, cy) * FixedScale) - HalfTexel;
    // The pixels wholly inside (their four corners are), and the ones
    // whose texels are all within the texels' sides: four at a time.
    int insideFrom = 0, insideTo = 0;
    if (crossesAbove && belowCrosses) {
      const double innerFrom = std::max(f0, belowFrom), innerTo = std::min(t0, belowTo);
      if (innerTo - innerFrom >= 1.0) {
        insideFrom = -floorInt(-innerFrom);
        insideTo = floorInt(innerTo);
      }
    }
    int fastFrom = 0, fastTo = xTo - xFrom;
    stepsWithin(fx, fdx, firstColumn, lastColumn, fastFrom, fastTo);
    stepsWithin(fy, fdy, firstRow, lastRow, fastFrom, fastTo);
    // None: the whole row one pixel at a time, and within the row.
    if (fastTo <= fastFrom)
      fastFrom = fastTo = 0;
    fastFrom += xFrom;
    fastTo += xFrom;
    std::uint32_t* pixel = canvas.pixel(xFrom, y);
    int x = xFrom;
    const auto one = [&] {
      const auto weigh = [&] {
        const int cover = x >= insideFrom && x < insideTo ? 255 : turned.coverage(x, y);
        return static_cast<std::uint32_t>(cover * alpha) >> 8;
      };
      blendOne(texels, fx, fy, weigh, pixel);
      ++x;
      ++pixel;
      fx += fdx;
      fy += fdy;
    };
    while (x < fastFrom)
      one();
    const auto allInside = [inside](std::uint32_t* w) { w[0] = w[1] = w[2] = w[3] = inside; };
    const auto eachPixel = [&](std::uint32_t* w) {
      for (int i = 0; i < 4; ++i) {
        const int cover = x + i >= insideFrom && x + i < insideTo ? 255 : turned.coverage(x + i, y);
        w[i] = static_cast<std::uint32_t>(cover * alpha) >> 8;
      }
    };
    for (; x + 4 <= fastTo; x += 4, pixel += 4, fx += 4 * fdx, fy += 4 * fdy) {
      if (x >= insideFrom && x + 4 <= insideTo)
        blendFour(texels, fx, fy, fdx, fdy, allInside, pixel);
      else
        blendFour(texels, fx, fy, fdx, fdy, eachPixel, pixel);
    }
    while (x < xTo)
      one();
  }
  return true;
}

} // namespace omx
