#pragma once

#include <cstdint>
#include <vector>

#include "LineRaster.h"

namespace omx {

class PixelCanvas;

// Adds up pixel-wide lines pixel by pixel, over a stretch of rows of an
// image, and then puts their ink into the image through the tone curve of
// densityInk(): where lines lie over one another by the hundred the pixels
// show how many they are instead of one saturated colour. A line gets the
// pixels and coverage PixelCanvas gives it, and what a pixel adds up is its
// lines' optical depth (DensityTone.h), so that up to the curve's knee the
// pixels are those of the lines painted one over another, within a level
// of 255. Each pixel keeps its lines' colour too: while every line added has
// the one colour, its depth alone; from the first line of another, the
// depth and, per channel, the colours weighed by their depth, whose
// quotient is the pixel's mean colour. Keeps its memory from one stretch to
// the next; one per thread.
class CoverageCanvas {
public:
  // Starts over on limits (the painter coordinates of the canvas it will
  // resolve into), nothing added; at most lines lines will be added, which
  // keeps the sums within their 32 bits.
  void begin(const raster::Limits& limits, std::size_t lines);
  // Adds a line one pixel wide, in a colour given as premultiplied ARGB.
  void line(double x0, double y0, double x1, double y1, std::uint32_t premultiplied);
  // Puts the ink of what was added over the pixels of target within the
  // limits, source-over; pixels no line reached are left as they are.
  void resolve(const PixelCanvas& target) const;

private:
  struct OneColour;
  struct Mixed;
  // From one colour to mixed.
  void mix();

  raster::Limits limits_;
  int width_ = 0;
  int height_ = 0;
  std::size_t pixels_ = 0;
  bool empty_ = true;
  bool mixed_ = false;
  std::uint32_t colour_ = 0; // of every line so far, while not mixed
  int shift_ = 0;            // every depth is added shifted right by this
  std::uint32_t oneDepth_[256] = {}; // of a fragment of colour_ by its coverage, shifted
  // Per pixel, while not mixed, the depth: row by row, then column by
  // column (lines walked along columns add to the second).
  std::vector<std::uint32_t> depth_;
  // Per pixel, once mixed: blue, green and red weighed by depth, and depth.
  std::vector<std::uint32_t> channels_;
};

} // namespace omx
