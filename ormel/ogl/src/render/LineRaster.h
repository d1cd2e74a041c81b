#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace omx {

// The pixels of a pixel-wide antialiased line and each one's coverage, for
// whoever puts them somewhere: PixelCanvas blends them into an image,
// CoverageCanvas adds them up. Both therefore give a line the same pixels
// and the same coverage.
namespace raster {

// floor(v) as an int, for v well within the int range, without a call.
inline int floorInt(double v) {
  const int i = static_cast<int>(v);
  return i - (v < i);
}

// Each of the four bytes (a premultiplied ARGB pixel) of x times a / 255, rounded: two bytes at a time.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint32_t t = (x & 0xff00ffu) * a;
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// Where a line may put pixels: left <= x < right, top <= y < bottom.
struct Limits {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A coverage of a pixel in [0, 1] as a share of 255, rounded.
inline int share255(double coverage) {
  return static_cast<int>((coverage < 1.0 ? coverage : 1.0) * 255.0 + 0.5);
}

// Walks the line along its major axis u, one pixel (column of u) at a time:
// each pixel it crosses shares the line's coverage between the two pixels of
// the minor axis v nearest to the line, as much as the line's length within
// it. Plot takes put(x, y, coverage of 255), for a pixel within the limits,
// and pair<Transposed>(i, j, near, far) for the two pixels (i, j) and
// (i, j + 1) of the minor axis, both within the limits (Transposed: u is y),
// both const.
template <bool Transposed, typename Plot>
void majorLine(const Limits& limits, double u0, double v0, double u1, double v1, const Plot& plot) {
  const auto put = [&](int x, int y, int coverage) {
    if (limits.contains(x, y))
      plot.put(x, y, coverage);
  };
  if (u0 > u1) {
    std::swap(u0, u1);
    std::swap(v0, v1);
  }
  const double slope = (v1 - v0) / (u1 - u0);
  // A diagonal line covers more than its length along u: as much ink as
  // an axis-aligned one of the same length. sqrt(1 + slope^2) for |slope|
  // up to 1, within 0.2 %.
  const double square = slope * slope;
  const double gain = 1.0 + square * (0.5 - 0.0857864376269 * square);
  const int majorLow = Transposed ? limits.top : limits.left;
  const int majorHigh = Transposed ? limits.bottom : limits.right;
  const int minorLow = Transposed ? limits.left : limits.top;
  const int minorHigh = Transposed ? limits.right : limits.bottom;

  double from = std::max(u0, static_cast<double>(majorLow));
  double to = std::min(u1, static_cast<double>(majorHigh));
  // Only the stretch of u where the line meets the limits across: a long
  // line through a narrow band costs the band's share of it.
  // A line that stays across within the limits is not cut by them.
  const bool within = std::min(v0, v1) >= minorLow + 2.0 && std::max(v0, v1) <= minorHigh - 3.0;
  if (slope != 0.0) {
    if (to - from > 4.0 && !within) {
      const double inverse = 1.0 / slope;
      double a = u0 + (minorLow - 1.0 - v0) * inverse;
      double b = u0 + (minorHigh + 1.0 - v0) * inverse;
      if (a > b)
        std::swap(a, b);
      from = std::max(from, a - 1.0);
      to = std::min(to, b + 1.0);
    }
  } else if (v0 < minorLow - 1.0 || v0 > minorHigh + 1.0) {
    return;
  }
  if (!(from < to))
    return;
  const int first = floorInt(from);
  const int last = floorInt(to);
  // The pixels the line crosses from side to side: in fixed point, the
  // line's place across at each pixel's middle, computed from the pixel's
  // index alone, so that where the walk starts changes nothing.
  const int wholeFirst = -floorInt(-u0);
  const int wholeLast = floorInt(u1) - 1;
  const auto fixed = [](double x) { return static_cast<std::int64_t>(x < 0.0 ? x - 0.5 : x + 0.5); };
  const std::int64_t step = fixed(slope * 65536.0);
  const std::int64_t start = fixed((v0 + (0.5 - u0) * slope - 0.5) * 65536.0);
  const int ink = static_cast<int>(gain * 256.0 + 0.5);
  // Pixels whose two rows (columns, transposed) both lie within the limits
  // are written without a test each: the stretch [clearFirst, clearLast] of
  // the line's inside where that holds, worked out once (the row j(i) only
  // grows, or only falls, along the line).
  const int fastFirst = std::max(first, wholeFirst);
  const int fastLast = std::min({last, wholeLast, majorHigh - 1});
  // Worked out only for lines long enough to repay it: a short line's few
  // pixels are each tested instead.
  constexpr int WorthClearing = 12;
  int clearFirst = fastFirst, clearLast = fastLast;
  if (clearLast - clearFirst < WorthClearing)
    clearFirst = clearLast + 1;
  const auto clear = [&](int i) {
    const int j = static_cast<int>((start + step * i) >> 16);
    return j >= minorLow && j + 1 < minorHigh;
  };
  if (clearFirst <= clearLast && step != 0 && !(within && clear(clearFirst) && clear(clearLast))) {
    // minorLow <= j(i) <= minorHigh - 2, j(i) = (start + step i) >> 16:
    // estimated in floating point, then made exact at its ends.
    const double low = (static_cast<double>(minorLow) * 65536.0 - start) / step;
    const double high = (static_cast<double>(minorHigh - 1) * 65536.0 - 1.0 - start) / step;
    const double lowest = std::max<double>(clearFirst, std::ceil(std::min(low, high)));
    const double highest = std::min<double>(clearLast, std::floor(std::max(low, high)));
    clearFirst = static_cast<int>(std::min<double>(lowest, clearLast + 1.0));
    clearLast = static_cast<int>(std::max<double>(highest, clearFirst - 1.0));
  }
  while (clearFirst <= clearLast && !clear(clearFirst))
    ++clearFirst;
  while (clearLast >= clearFirst && !clear(clearLast))
    --clearLast;
  const Plot local = plot; // a copy: its fields stay in registers while the pixels are written
  const auto inside = [&](int i) {
    const std::int64_t v = start + step * i;
    const int j = static_cast<int>(v >> 16);
    const int share = static_cast<int>((v >> 8) & 0xff);
    const int near = std::min(255, (ink * (256 - share)) >> 8);
    const int far = std::min(255, (ink * share) >> 8);
    local.template pair<Transposed>(i, j, near, far);
  };
  for (int i = first; i <= last; ++i) {
    if (i == clearFirst && clearFirst <= clearLast) {
      for (; i <= clearLast; ++i)
        inside(i);
      if (i > last)
        break;
    }
    if (i >= fastFirst && i <= fastLast) {
      const std::int64_t v = start + step * i;
      const int j = static_cast<int>(v >> 16);
      const int share = static_cast<int>((v >> 8) & 0xff);
      const int near = std::min(255, (ink * (256 - share)) >> 8);
      const int far = std::min(255, (ink * share) >> 8);
      if (j >= minorLow && j + 1 < minorHigh) {
        local.template pair<Transposed>(i, j, near, far);
        continue;
      }
      if (Transposed) {
        put(j, i, near);
        put(j + 1, i, far);
      } else {
        put(i, j, near);
        put(i, j + 1, far);
      }
      continue;
    }
    // An end of the line, within a pixel: its share of the pixel's width.
    const double a = std::max(u0, static_cast<double>(i));
    const double b = std::min(u1, i + 1.0);
    const double length = b - a;
    if (!(length > 0.0))
      continue;
    const double v = v0 + ((a + b) / 2.0 - u0) * slope - 0.5;
    const int j = floorInt(v);
    const double share = v - j;
    const double endInk = length * gain;
    if (Transposed) {
      put(j, i, share255(endInk * (1.0 - share)));
      put(j + 1, i, share255(endInk * share));
    } else {
      put(i, j, share255(endInk * (1.0 - share)));
      put(i, j + 1, share255(endInk * share));
    }
  }
}

// A line one pixel wide from (x0, y0) to (x1, y1), as bright whatever its
// direction; one shorter than a pixel each way is as much ink around its
// middle. A line of no length, or far outside the int range, puts nothing.
template <typename Plot>
void line(const Limits& limits, double x0, double y0, double x1, double y1, const Plot& plot) {
  if (!(std::abs(x0) < 1e8 && std::abs(y0) < 1e8 && std::abs(x1) < 1e8 && std::abs(y1) < 1e8))
    return;
  const double dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  if (dx < 1.0 && dy < 1.0) {
    // Shorter than a pixel: its ink, the line's length, shared between the
    // four pixels around its middle as they are near it.
    const double length = std::max(dx, dy) + 0.5 * std::min(dx, dy);
    const double x = (x0 + x1) / 2.0 - 0.5, y = (y0 + y1) / 2.0 - 0.5;
    const int i = floorInt(x), j = floorInt(y);
    const double fx = x - i, fy = y - j;
    const int ink = static_cast<int>(length * 255.0 + 0.5);
    const int right = static_cast<int>(ink * fx + 0.5), left = ink - right;
    const int belowRight = static_cast<int>(right * fy + 0.5), belowLeft = static_cast<int>(left * fy + 0.5);
    const auto put = [&](int px, int py, int coverage) {
      if (limits.contains(px, py))
        plot.put(px, py, coverage);
    };
    put(i, j, left - belowLeft);
    put(i + 1, j, right - belowRight);
    put(i, j + 1, belowLeft);
    put(i + 1, j + 1, belowRight);
    return;
  }
  if (dx >= dy) {
    if (x1 != x0)
      majorLine<false>(limits, x0, y0, x1, y1, plot);
  } else {
    majorLine<true>(limits, y0, x0, y1, x1, plot);
  }
}

} // namespace raster
} // namespace omx
