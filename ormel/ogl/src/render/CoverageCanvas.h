#pragma once

#include <cstdint>
#include <vector>

#include "LineRaster.h"

namespace omx {

class PixelCanvas;

// Adds up the coverage of pixel-wide lines pixel by pixel, over a stretch of
// rows of an image, and then puts their ink into the image through the tone
// curve of densityInk(): where lines lie over one another by the hundred the
// pixels show how many they are instead of one saturated colour. A line
// gets the pixels and coverage PixelCanvas gives it; a single line over an
// empty background ends up as PixelCanvas draws it, within a level of 255.
// Each pixel keeps its lines' colour too: while every line added has the one
// colour, a sum of coverage alone; from the first line of another, a sum per
// channel of the premultiplied colours times their coverage, whose
// quotient by the alpha sum is the pixel's mean colour. Keeps its memory
// from one stretch to the next; one per thread.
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

  // The coverage added up at (x, y) (1: one opaque pixel's worth), for
  // tests; 0 outside the limits.
  double coverageAt(int x, int y) const;

private:
  struct OneColour;
  struct Mixed;
  // From one colour to mixed: the sums of coverage become sums per channel.
  void mix();
  // The coverage of pixel p (row by row) while of one colour.
  std::uint32_t oneColourAt(std::size_t p) const;

  raster::Limits limits_;
  int width_ = 0;
  int height_ = 0;
  std::size_t pixels_ = 0;
  bool empty_ = true;
  bool mixed_ = false;
  std::uint32_t colour_ = 0; // of every line so far, while not mixed
  int shift_ = 0;            // mixed sums are of products shifted right by this
  // Per pixel, of 255, while not mixed: row by row, then column by column.
  std::vector<std::uint32_t> coverage_;
  std::vector<std::uint32_t> channels_; // per pixel: b, g, r, a
};

} // namespace omx
