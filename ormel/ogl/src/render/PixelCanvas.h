#pragma once

#include <cstdint>

#include <QtGlobal>

#include "LineRaster.h"

class QImage;
class QPainter;
class QRectF;

namespace omx {

// The pixels of the 32-bit image a painter draws on, reached directly, for
// elements too small for a painter's call to be worth its cost: dots and
// one-pixel lines, blended source-over with their coverage of each pixel
// (antialiased). What a pixel receives depends only on the element, never on
// the part of the image the canvas is limited to, so that an image drawn in
// bands on several threads holds the same pixels as one drawn whole.
class PixelCanvas {
public:
  // Invalid: draws nothing.
  PixelCanvas() = default;

  // A canvas on the image that painter draws on, limited to visible (in the
  // painter's coordinates), the painter's clip and the image. Invalid unless
  // the painter draws on a premultiplied ARGB32 or an RGB32 image, under a
  // device transform of whole-pixel shifts only, source-over and fully
  // opaque, and clips to at most one rectangle.
  static PixelCanvas of(QPainter& painter, const QRectF& visible);

  bool valid() const { return bits_ != nullptr; }

  // A square of that side (pixels) centred on (x, y), in a colour given as
  // premultiplied ARGB; its ink is that of the disc inscribed in it.
  void dot(double x, double y, double side, std::uint32_t premultiplied) const;
  // A line one pixel wide from (x0, y0) to (x1, y1), as bright whatever its
  // direction; one shorter than a pixel each way is as much ink around its
  // middle. A line of no length draws nothing.
  void line(double x0, double y0, double x1, double y1, std::uint32_t premultiplied) const;

  // Draws image (premultiplied ARGB32) with its top left pixel at (x, y),
  // source-over, as a painter draws it there.
  void blit(int x, int y, const QImage& image) const;

  // Where the canvas draws, in the painter's coordinates.
  raster::Limits limits() const { return raster::Limits{left_, top_, right_, bottom_}; }
  // The pixel at (x, y), which must lie within limits().
  std::uint32_t* pixel(int x, int y) const {
    return reinterpret_cast<std::uint32_t*>(bits_ + (y + dy_) * bytesPerLine_) + (x + dx_);
  }

private:
  void blend(int x, int y, std::uint32_t premultiplied, double coverage) const;
  void blend(int x, int y, std::uint32_t premultiplied, int coverage) const; // of 255
  struct LineBlend;

  uchar* bits_ = nullptr;
  qsizetype bytesPerLine_ = 0;
  int dx_ = 0; // painter coordinates to image pixels
  int dy_ = 0;
  // Limits, in painter coordinates: left_ <= x < right_, top_ <= y < bottom_.
  int left_ = 0;
  int top_ = 0;
  int right_ = 0;
  int bottom_ = 0;
};

} // namespace omx
