#include "PixelCanvas.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QTransform>

namespace omx {
namespace {

// Each of the four bytes of x times a / 255, rounded: two bytes at a time.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint32_t t = (x & 0xff00ffu) * a;
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// floor(v) as an int, for v well within the int range, without a call.
inline int floorInt(double v) {
  const int i = static_cast<int>(v);
  return i - (v < i);
}

// The share of the disc of a square's side in the square: a dot's ink.
constexpr double DiscShare = 0.78539816339744830962;


inline void blendInto(std::uint32_t* pixel, std::uint32_t colour, int coverage) {
  if (coverage <= 0)
    return;
  const std::uint32_t source = coverage >= 255 ? colour : byteMul(colour, static_cast<std::uint32_t>(coverage));
  *pixel = source + byteMul(*pixel, 255u - (source >> 24));
}

} // namespace

PixelCanvas PixelCanvas::of(QPainter& painter, const QRectF& visible) {
  PixelCanvas canvas;
  QPaintDevice* device = painter.device();
  if (!device || device->devType() != QInternal::Image)
    return canvas;
  auto* image = static_cast<QImage*>(device);
  if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
    return canvas;
  if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
    return canvas;
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()) ||
      !(std::abs(t.dx()) < 1e8) || !(std::abs(t.dy()) < 1e8))
    return canvas;
  const int dx = static_cast<int>(t.dx());
  const int dy = static_cast<int>(t.dy());

  QRect limit(-dx, -dy, image->width(), image->height());
  if (!(std::abs(visible.left()) < 1e8 && std::abs(visible.top()) < 1e8 && std::abs(visible.right()) < 1e8 &&
        std::abs(visible.bottom()) < 1e8))
    return canvas;
  const int left = static_cast<int>(std::floor(visible.left()));
  const int top = static_cast<int>(std::floor(visible.top()));
  const int right = static_cast<int>(std::ceil(visible.right()));
  const int bottom = static_cast<int>(std::ceil(visible.bottom()));
  limit &= QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
  if (painter.hasClipping()) {
    const QRegion clip = painter.clipRegion();
    if (clip.rectCount() > 1)
      return canvas;
    limit &= clip.boundingRect();
  }
  if (limit.isEmpty())
    return canvas;
  // The painter's memory, written without detaching it: the image is the
  // painter's own, in use, and not shared with another.
  canvas.bits_ = const_cast<uchar*>(image->constBits());
  canvas.bytesPerLine_ = image->bytesPerLine();
  canvas.dx_ = dx;
  canvas.dy_ = dy;
  canvas.left_ = limit.left();
  canvas.top_ = limit.top();
  canvas.right_ = limit.right() + 1;
  canvas.bottom_ = limit.bottom() + 1;
  return canvas;
}


inline void PixelCanvas::blend(int x, int y, std::uint32_t colour, int coverage) const {
  if (x < left_ || x >= right_ || y < top_ || y >= bottom_)
    return;
  blendInto(reinterpret_cast<std::uint32_t*>(bits_ + (y + dy_) * bytesPerLine_) + (x + dx_), colour, coverage);
}

inline void PixelCanvas::blend(int x, int y, std::uint32_t colour, double coverage) const {
  blend(x, y, colour, static_cast<int>((coverage < 1.0 ? coverage : 1.0) * 255.0 + 0.5));
}

void PixelCanvas::blit(int x, int y, const QImage& image) const {
  if (!valid() || image.format() != QImage::Format_ARGB32_Premultiplied)
    return;
  const int firstColumn = std::max(left_, x), lastColumn = std::min(right_, x + image.width());
  const int firstRow = std::max(top_, y), lastRow = std::min(bottom_, y + image.height());
  for (int row = firstRow; row < lastRow; ++row) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row - y)) + (firstColumn - x);
    auto* to = reinterpret_cast<std::uint32_t*>(bits_ + (row + dy_) * bytesPerLine_) + (firstColumn + dx_);
    for (int column = firstColumn; column < lastColumn; ++column, ++from, ++to) {
      const std::uint32_t source = *from;
      const std::uint32_t alpha = source >> 24;
      if (alpha == 255)
        *to = source;
      else if (alpha != 0)
        *to = source + byteMul(*to, 255u - alpha);
    }
  }
}

void PixelCanvas::dot(double x, double y, double side, std::uint32_t colour) const {
  if (!valid() || !(side > 0.0) || !(std::abs(x) < 1e8) || !(std::abs(y) < 1e8))
    return;
  const double half = side / 2.0;
  const double l = x - half, r = x + half, t = y - half, b = y + half;
  const int firstColumn = std::max(left_, floorInt(l));
  const int lastColumn = std::min(right_ - 1, -floorInt(-r) - 1);
  const int firstRow = std::max(top_, floorInt(t));
  const int lastRow = std::min(bottom_ - 1, -floorInt(-b) - 1);
  for (int row = firstRow; row <= lastRow; ++row) {
    const double oy = std::min(b, row + 1.0) - std::max(t, static_cast<double>(row));
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const double ox = std::min(r, column + 1.0) - std::max(l, static_cast<double>(column));
      blend(column, row, colour, ox * oy * DiscShare);
    }
  }
}

void PixelCanvas::line(double x0, double y0, double x1, double y1, std::uint32_t colour) const {
  if (!valid())
    return;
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
    blend(i, j, colour, left - belowLeft);
    blend(i + 1, j, colour, right - belowRight);
    blend(i, j + 1, colour, belowLeft);
    blend(i + 1, j + 1, colour, belowRight);
    return;
  }
  if (std::abs(x1 - x0) >= std::abs(y1 - y0)) {
    if (x1 != x0)
      majorLine(x0, y0, x1, y1, false, colour);
  } else {
    majorLine(y0, x0, y1, x1, true, colour);
  }
}

// Walks the line along its major axis u, one pixel (column of u) at a time:
// each pixel it crosses shares the line's coverage between the two pixels of
// the minor axis v nearest to the line, as much as the line's length within it.
void PixelCanvas::majorLine(double u0, double v0, double u1, double v1, bool transposed,
                            std::uint32_t colour) const {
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
  const int majorLow = transposed ? top_ : left_;
  const int majorHigh = transposed ? bottom_ : right_;
  const int minorLow = transposed ? left_ : top_;
  const int minorHigh = transposed ? right_ : bottom_;

  double from = std::max(u0, static_cast<double>(majorLow));
  double to = std::min(u1, static_cast<double>(majorHigh));
  // Only the stretch of u where the line meets the limits across: a long
  // line through a narrow band costs the band's share of it.
  if (slope != 0.0) {
    if (to - from > 4.0) {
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
  // are written without a test each.
  const int fastFirst = std::max(first, wholeFirst);
  const int fastLast = std::min({last, wholeLast, majorHigh - 1});
  for (int i = first; i <= last; ++i) {
    if (i >= fastFirst && i <= fastLast) {
      const std::int64_t v = start + step * i;
      const int j = static_cast<int>(v >> 16);
      const int share = static_cast<int>((v >> 8) & 0xff);
      const int near = std::min(255, (ink * (256 - share)) >> 8);
      const int far = std::min(255, (ink * share) >> 8);
      if (j >= minorLow && j + 1 < minorHigh) {
        std::uint32_t* one;
        std::uint32_t* second;
        if (transposed) {
          one = reinterpret_cast<std::uint32_t*>(bits_ + (i + dy_) * bytesPerLine_) + (j + dx_);
          second = one + 1;
        } else {
          uchar* row = bits_ + (j + dy_) * bytesPerLine_;
          one = reinterpret_cast<std::uint32_t*>(row) + (i + dx_);
          second = reinterpret_cast<std::uint32_t*>(row + bytesPerLine_) + (i + dx_);
        }
        blendInto(one, colour, near);
        blendInto(second, colour, far);
        continue;
      }
      if (transposed) {
        blend(j, i, colour, near);
        blend(j + 1, i, colour, far);
      } else {
        blend(i, j, colour, near);
        blend(i, j + 1, colour, far);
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
    if (transposed) {
      blend(j, i, colour, endInk * (1.0 - share));
      blend(j + 1, i, colour, endInk * share);
    } else {
      blend(i, j, colour, endInk * (1.0 - share));
      blend(i, j + 1, colour, endInk * share);
    }
  }
}

} // namespace omx
