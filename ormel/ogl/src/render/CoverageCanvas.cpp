#include "CoverageCanvas.h"

#include <algorithm>

#include "DensityTone.h"
#include "PixelCanvas.h"

namespace omx {
namespace {

// One opaque line across a whole pixel: coverage 255 times alpha 255.
constexpr double FullPixel = 255.0 * 255.0;

inline std::uint32_t lane(std::uint32_t colour, int channel) {
  return (colour >> (8 * channel)) & 0xffu;
}

} // namespace

// Adds the coverage of a line of the canvas's one colour. A line's walk
// along rows writes rows, one along columns columns: either way the next
// step's pixels lie next to the last ones in memory.
struct CoverageCanvas::OneColour {
  std::uint32_t* rows;
  std::uint32_t* columns;
  int left, top, width, height;

  void put(int x, int y, int coverage) const {
    rows[static_cast<std::size_t>(y - top) * width + (x - left)] += static_cast<std::uint32_t>(std::min(255, coverage));
  }
  template <bool Transposed>
  void pair(int i, int j, int near, int far) const {
    // Coverage of a step is never above 255: no clamp here.
    if (Transposed) {
      std::uint32_t* p = columns + static_cast<std::size_t>(j - left) * height + (i - top);
      p[0] += static_cast<std::uint32_t>(near);
      p[height] += static_cast<std::uint32_t>(far);
    } else {
      std::uint32_t* p = rows + static_cast<std::size_t>(j - top) * width + (i - left);
      p[0] += static_cast<std::uint32_t>(near);
      p[width] += static_cast<std::uint32_t>(far);
    }
  }
};

// Adds a line's colour times its coverage, channel by channel.
struct CoverageCanvas::Mixed {
  std::uint32_t* sums;
  int left, top, width, shift;
  std::uint32_t b, g, r, a;

  void add(std::uint32_t* p, std::uint32_t coverage) const {
    p[0] += (b * coverage) >> shift;
    p[1] += (g * coverage) >> shift;
    p[2] += (r * coverage) >> shift;
    p[3] += (a * coverage) >> shift;
  }
  void put(int x, int y, int coverage) const {
    add(sums + 4 * (static_cast<std::size_t>(y - top) * width + (x - left)),
        static_cast<std::uint32_t>(std::min(255, coverage)));
  }
  template <bool Transposed>
  void pair(int i, int j, int near, int far) const {
    if (Transposed) {
      std::uint32_t* p = sums + 4 * (static_cast<std::size_t>(i - top) * width + (j - left));
      add(p, static_cast<std::uint32_t>(near));
      add(p + 4, static_cast<std::uint32_t>(far));
    } else {
      std::uint32_t* p = sums + 4 * (static_cast<std::size_t>(j - top) * width + (i - left));
      add(p, static_cast<std::uint32_t>(near));
      add(p + 4 * static_cast<std::size_t>(width), static_cast<std::uint32_t>(far));
    }
  }
};

void CoverageCanvas::begin(const raster::Limits& limits, std::size_t lines) {
  limits_ = limits;
  width_ = std::max(0, limits.right - limits.left);
  height_ = std::max(0, limits.bottom - limits.top);
  pixels_ = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  empty_ = true;
  mixed_ = false;
  // A pixel takes at most one fragment of each line, of at most 255 x 255
  // in a channel: the products are shifted so that all the lines fit.
  shift_ = 0;
  while (static_cast<double>(lines) * (FullPixel / (1u << shift_)) >= 4294967295.0 && shift_ < 16)
    ++shift_;
}

void CoverageCanvas::line(double x0, double y0, double x1, double y1, std::uint32_t premultiplied) {
  if (pixels_ == 0 || (premultiplied >> 24) == 0)
    return;
  if (empty_) {
    // The sums are cleared only for a stretch that gets a line.
    coverage_.assign(2 * pixels_, 0u);
    colour_ = premultiplied;
    empty_ = false;
  } else if (!mixed_ && premultiplied != colour_) {
    mix();
  }
  if (!mixed_) {
    OneColour plot{coverage_.data(), coverage_.data() + pixels_, limits_.left, limits_.top, width_, height_};
    raster::line(limits_, x0, y0, x1, y1, plot);
    return;
  }
  Mixed plot{channels_.data(),         limits_.left,           limits_.top,           width_,
             shift_,                   lane(premultiplied, 0), lane(premultiplied, 1), lane(premultiplied, 2),
             lane(premultiplied, 3)};
  raster::line(limits_, x0, y0, x1, y1, plot);
}

std::uint32_t CoverageCanvas::oneColourAt(std::size_t p) const {
  const std::size_t x = p % static_cast<std::size_t>(width_), y = p / static_cast<std::size_t>(width_);
  return coverage_[p] + coverage_[pixels_ + x * static_cast<std::size_t>(height_) + y];
}

void CoverageCanvas::mix() {
  channels_.assign(4 * pixels_, 0u);
  for (std::size_t p = 0; p < pixels_; ++p) {
    const std::uint32_t coverage = oneColourAt(p);
    if (!coverage)
      continue;
    for (int c = 0; c < 4; ++c)
      channels_[4 * p + static_cast<std::size_t>(c)] =
          static_cast<std::uint32_t>((static_cast<std::uint64_t>(lane(colour_, c)) * coverage) >> shift_);
  }
  mixed_ = true;
}

namespace {

// The ink of the tone curve in 4096ths, for coverage in 4096ths of a pixel
// below 16 pixels (where nearly every pixel's coverage lies), worked out
// once.
constexpr int InkOne = 4096;
constexpr std::uint64_t InkTableSize = 1u << 16;

const std::uint16_t* inkTable() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(InkTableSize);
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<std::uint16_t>(densityInk(static_cast<double>(i) / InkOne) * InkOne + 0.5);
    return t;
  }();
  return table.data();
}

// The ink, in 4096ths, of coverage given as 255 x 255ths of a pixel.
inline int inkOf(std::uint64_t coverage, const std::uint16_t* table) {
  // x 4096 / 65025, within 0.02 %.
  const std::uint64_t i = (coverage * 4129u) >> 16;
  if (i < InkTableSize)
    return table[i];
  return static_cast<int>(densityInk(static_cast<double>(i) / InkOne) * InkOne + 0.5);
}

// colour (8.8 fixed point per channel, b, g, r, a) at ink over the pixel.
inline void putInk(std::uint32_t* pixel, const std::uint32_t* colour, int ink) {
  const std::uint32_t under = *pixel;
  const std::uint32_t keep = static_cast<std::uint32_t>(InkOne - ink);
  std::uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t v =
        (colour[c] * static_cast<std::uint32_t>(ink) + (lane(under, c) << 8) * keep + (1u << 19)) >> 20;
    out |= std::min(255u, v) << (8 * c);
  }
  *pixel = out;
}

} // namespace

void CoverageCanvas::resolve(const PixelCanvas& target) const {
  if (empty_ || !target.valid())
    return;
  const raster::Limits into = target.limits();
  const int left = std::max(limits_.left, into.left), right = std::min(limits_.right, into.right);
  const int top = std::max(limits_.top, into.top), bottom = std::min(limits_.bottom, into.bottom);
  if (!(left < right && top < bottom))
    return;
  const std::uint16_t* table = inkTable();
  // The colour of every line, its alpha brought to 255: what full ink is.
  std::uint32_t one[4];
  const std::uint32_t alpha = lane(colour_, 3);
  for (int c = 0; c < 4; ++c)
    one[c] = (lane(colour_, c) * 65280u + alpha / 2) / alpha;
  const std::uint32_t* columns = coverage_.data() + pixels_;
  // In tiles a few columns wide, so that the sums kept column by column are
  // read from a few cache lines at a time.
  constexpr int Tile = 16;
  for (int tileLeft = left; tileLeft < right; tileLeft += Tile) {
    const int tileRight = std::min(right, tileLeft + Tile);
    for (int y = top; y < bottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y - limits_.top) * width_;
      std::uint32_t* pixel = target.pixel(tileLeft, y);
      for (int x = tileLeft; x < tileRight; ++x, ++pixel) {
        const std::size_t p = row + static_cast<std::size_t>(x - limits_.left);
        if (!mixed_) {
          const std::uint32_t coverage =
              coverage_[p] + columns[static_cast<std::size_t>(x - limits_.left) * height_ + (y - limits_.top)];
          if (coverage)
            putInk(pixel, one, inkOf(static_cast<std::uint64_t>(coverage) * alpha, table));
          continue;
        }
        const std::uint32_t* sums = &channels_[4 * p];
        if (!sums[3])
          continue;
        // The mean colour of the pixel's lines, alpha brought to 255.
        const float toFull = 65280.0f / static_cast<float>(sums[3]);
        const std::uint32_t colour[4] = {static_cast<std::uint32_t>(sums[0] * toFull + 0.5f),
                                         static_cast<std::uint32_t>(sums[1] * toFull + 0.5f),
                                         static_cast<std::uint32_t>(sums[2] * toFull + 0.5f), 65280u};
        putInk(pixel, colour, inkOf(static_cast<std::uint64_t>(sums[3]) << shift_, table));
      }
    }
  }
}

double CoverageCanvas::coverageAt(int x, int y) const {
  if (empty_ || !limits_.contains(x, y))
    return 0.0;
  const std::size_t p = static_cast<std::size_t>(y - limits_.top) * width_ + static_cast<std::size_t>(x - limits_.left);
  if (!mixed_)
    return oneColourAt(p) * static_cast<double>(lane(colour_, 3)) / FullPixel;
  return channels_[4 * p + 3] * static_cast<double>(1u << shift_) / FullPixel;
}

} // namespace omx
