/*
 * Writes dots, thin lines and small images straight into the memory of the QImage a painter is
 * drawing on. The factory accepts a painter only in a state that plain source-over writes at a
 * whole-pixel offset can reproduce, and otherwise hands back an invalid canvas on which the
 * drawing calls do nothing. Clipping is done in the painter's coordinates, and the offset is added
 * only when a pixel's address is computed. Walking along a line is left to raster::line, which is
 * given a small blender to write with.
 */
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

#include "LineRaster.h"

namespace omx {
namespace {

using raster::floorInt;

// The share of the disc of a square's side in the square: a dot's ink.
constexpr double DiscShare = 0.78539816339744830962;


// Source-over for premultiplied colours: the colour is scaled by coverage of 255, then added to
// what its alpha leaves of the pixel. An opaque colour at coverage 128 has a source alpha of 128,
// so 127/255 of the old pixel stays.
inline void blendInto(std::uint32_t* pixel, std::uint32_t colour, int coverage) {
  if (coverage <= 0)
    return;
  const std::uint32_t source = coverage >= 255 ? colour : raster::byteMul(colour, static_cast<std::uint32_t>(coverage));
  *pixel = source + raster::byteMul(*pixel, 255u - (source >> 24));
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
  // A fractional shift, a scale or a turn would need resampling, so only whole shifts pass. The
  // negated comparisons also turn away NaN, and the bound keeps the casts to int below in range.
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()) ||
      !(std::abs(t.dx()) < 1e8) || !(std::abs(t.dy()) < 1e8))
    return canvas;
  const int dx = static_cast<int>(t.dx());
  const int dy = static_cast<int>(t.dy());

  // The image's rectangle in painter coordinates: with a shift of 10, image column 0 is painter
  // column -10.
  QRect limit(-dx, -dy, image->width(), image->height());
  if (!(std::abs(visible.left()) < 1e8 && std::abs(visible.top()) < 1e8 && std::abs(visible.right()) < 1e8 &&
        std::abs(visible.bottom()) < 1e8))
    return canvas;
  const int left = static_cast<int>(std::floor(visible.left()));
  const int top = static_cast<int>(std::floor(visible.top()));
  const int right = static_cast<int>(std::ceil(visible.right()));
  const int bottom = static_cast<int>(std::ceil(visible.bottom()));
  // Rounded outward to whole pixels. QRect's corners are inclusive, hence the minus one: visible
  // from 2.3 to 5.5 gives columns 2 to 5.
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
  // QRect::right() is the last column inside, while the canvas keeps exclusive ends.
  canvas.right_ = limit.right() + 1;
  canvas.bottom_ = limit.bottom() + 1;
  return canvas;
}


// The limits are tested before the address is formed, since they are what keeps the write inside
// the image.
inline void PixelCanvas::blend(int x, int y, std::uint32_t colour, int coverage) const {
  if (x < left_ || x >= right_ || y < top_ || y >= bottom_)
    return;
  blendInto(reinterpret_cast<std::uint32_t*>(bits_ + (y + dy_) * bytesPerLine_) + (x + dx_), colour, coverage);
}

// Rounds a share to 255ths, capped at full: 0.5 becomes 128. A negative share ends at zero or
// below and draws nothing.
inline void PixelCanvas::blend(int x, int y, std::uint32_t colour, double coverage) const {
  blend(x, y, colour, static_cast<int>((coverage < 1.0 ? coverage : 1.0) * 255.0 + 0.5));
}

void PixelCanvas::blit(int x, int y, const QImage& image) const {
  if (!valid() || image.format() != QImage::Format_ARGB32_Premultiplied)
    return;
  // The image's rectangle is cut to the limits first, so the loops need no test per pixel; an
  // image wholly outside gives empty ranges.
  const int firstColumn = std::max(left_, x), lastColumn = std::min(right_, x + image.width());
  const int firstRow = std::max(top_, y), lastRow = std::min(bottom_, y + image.height());
  for (int row = firstRow; row < lastRow; ++row) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row - y)) + (firstColumn - x);
    auto* to = reinterpret_cast<std::uint32_t*>(bits_ + (row + dy_) * bytesPerLine_) + (firstColumn + dx_);
    for (int column = firstColumn; column < lastColumn; ++column, ++from, ++to) {
      const std::uint32_t source = *from;
      const std::uint32_t alpha = source >> 24;
      // Opaque pixels are copied and clear ones skipped, which gives the same result as the full
      // blend without its arithmetic.
      if (alpha == 255)
        *to = source;
      else if (alpha != 0)
        *to = source + raster::byteMul(*to, 255u - alpha);
    }
  }
}

void PixelCanvas::dot(double x, double y, double side, std::uint32_t colour) const {
  if (!valid() || !(side > 0.0) || !(std::abs(x) < 1e8) || !(std::abs(y) < 1e8))
    return;
  const double half = side / 2.0;
  const double l = x - half, r = x + half, t = y - half, b = y + half;
  // The double negation makes a ceiling, so the last column is the last one the square really
  // enters: a right side at 5.0 ends in column 4, one at 5.2 in column 5.
  const int firstColumn = std::max(left_, floorInt(l));
  const int lastColumn = std::min(right_ - 1, -floorInt(-r) - 1);
  const int firstRow = std::max(top_, floorInt(t));
  const int lastRow = std::min(bottom_ - 1, -floorInt(-b) - 1);
  for (int row = firstRow; row <= lastRow; ++row) {
    // Coverage is the overlap in height times the overlap in width. A square of side 1 centred on
    // (2.0, 2.5) covers half of columns 1 and 2 in row 2, and each gets 0.5 * 0.785, about 100 of
    // 255.
    const double oy = std::min(b, row + 1.0) - std::max(t, static_cast<double>(row));
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const double ox = std::min(r, column + 1.0) - std::max(l, static_cast<double>(column));
      blend(column, row, colour, ox * oy * DiscShare);
    }
  }
}

// Blends a line's pixels into the canvas's image.
struct PixelCanvas::LineBlend {
  uchar* bits;
  qsizetype bytesPerLine;
  int dx, dy;
  std::uint32_t colour;

  void put(int x, int y, int coverage) const {
    blendInto(reinterpret_cast<std::uint32_t*>(bits + (y + dy) * bytesPerLine) + (x + dx), colour, coverage);
  }
  // Blends two neighbouring pixels across the line's direction. Transposed means i counts rows and
  // j columns, so the second pixel is to the right; otherwise it is one row below. Neither this
  // nor put() tests limits: both pixels must already lie inside the image.
  template <bool Transposed>
  void pair(int i, int j, int near, int far) const {
    std::uint32_t* one;
    std::uint32_t* second;
    if (Transposed) {
      one = reinterpret_cast<std::uint32_t*>(bits + (i + dy) * bytesPerLine) + (j + dx);
      second = one + 1;
    } else {
      uchar* row = bits + (j + dy) * bytesPerLine;
      one = reinterpret_cast<std::uint32_t*>(row) + (i + dx);
      second = reinterpret_cast<std::uint32_t*>(row + bytesPerLine) + (i + dx);
    }
    blendInto(one, colour, near);
    blendInto(second, colour, far);
  }
};

void PixelCanvas::line(double x0, double y0, double x1, double y1, std::uint32_t colour) const {
  if (!valid())
    return;
  LineBlend blend{bits_, bytesPerLine_, dx_, dy_, colour};
  raster::line(limits(), x0, y0, x1, y1, blend);
}

} // namespace omx
