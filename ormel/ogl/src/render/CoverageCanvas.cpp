#include "CoverageCanvas.h"

#include <algorithm>
#include <cmath>

#include "DensityTone.h"
#include "PixelCanvas.h"

namespace omx {
namespace {

// Depth in fixed point: 4096ths. A fragment's depth is at most 8 (its ink
// 0.9997), so that 2^32 holds the depth of 131,072 fragments.
constexpr int DepthOne = 4096;
constexpr double MostDepth = 8.0;
constexpr std::size_t MostLinesUnshifted = (std::size_t(1) << 32) / (8 * DepthOne);

inline std::uint32_t lane(std::uint32_t colour, int channel) {
  return (colour >> (8 * channel)) & 0xffu;
}

// The depth of a fragment of a line of alpha a (of 255) covering coverage
// (of 255) of a pixel: depthTable()[256 * a + coverage]. Worked out once.
const std::uint32_t* depthTable() {
  static const std::vector<std::uint32_t> table = [] {
    std::vector<std::uint32_t> t(256 * 256);
    for (int a = 0; a < 256; ++a)
      for (int c = 0; c < 256; ++c) {
        const double ink = a * c / (255.0 * 255.0);
        const double depth = std::min(MostDepth, -std::log1p(-std::min(ink, 1.0 - 1e-9)));
        t[static_cast<std::size_t>(256 * a + c)] = static_cast<std::uint32_t>(depth * DepthOne + 0.5);
      }
    return t;
  }();
  return table.data();
}

// The ink of the tone curve in 4096ths, for depths below 16 (where nearly
// every pixel's lies), worked out once.
constexpr int InkOne = 4096;
constexpr std::uint64_t InkTableSize = 16 * DepthOne;

const std::uint16_t* inkTable() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(InkTableSize);
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<std::uint16_t>(densityInk(static_cast<double>(i) / DepthOne) * InkOne + 0.5);
    return t;
  }();
  return table.data();
}

inline int inkOf(std::uint64_t depth, const std::uint16_t* table) {
  if (depth < InkTableSize)
    return table[depth];
  return static_cast<int>(densityInk(static_cast<double>(depth) / DepthOne) * InkOne + 0.5);
}

// colour (8.8 fixed point per channel: b, g, r, a) at ink over the pixel.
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

// The colour not premultiplied, channel by channel (b, g, r).
inline void unpremultiplied(std::uint32_t colour, std::uint32_t* rgb) {
  const std::uint32_t alpha = std::max(1u, lane(colour, 3));
  for (int c = 0; c < 3; ++c)
    rgb[c] = std::min(255u, (lane(colour, c) * 255u + alpha / 2) / alpha);
}

} // namespace

// Adds the depth of a line of the canvas's one colour. A line's walk along
// rows writes rows, one along columns columns: either way the next step's
// pixels lie next to the last ones in memory.
struct CoverageCanvas::OneColour {
  std::uint32_t* rows;
  std::uint32_t* columns;
  const std::uint32_t* depth; // of each coverage, shifted
  int left, top, width, height;

  void put(int x, int y, int coverage) const {
    rows[static_cast<std::size_t>(y - top) * width + (x - left)] += depth[std::min(255, coverage)];
  }
  template <bool Transposed>
  void pair(int i, int j, int near, int far) const {
    // The coverage of a step is never above 255.
    if (Transposed) {
      std::uint32_t* p = columns + static_cast<std::size_t>(j - left) * height + (i - top);
      p[0] += depth[near];
      p[height] += depth[far];
    } else {
      std::uint32_t* p = rows + static_cast<std::size_t>(j - top) * width + (i - left);
      p[0] += depth[near];
      p[width] += depth[far];
    }
  }
};

// Adds a line's depth, and its colour weighed by it.
struct CoverageCanvas::Mixed {
  std::uint32_t* sums;
  const std::uint32_t* depth; // of each coverage, not shifted
  int left, top, width, shift;
  std::uint32_t rgb[3];

  void add(std::uint32_t* p, int coverage) const {
    const std::uint32_t d = depth[coverage] >> shift;
    p[0] += (d * rgb[0]) >> 8;
    p[1] += (d * rgb[1]) >> 8;
    p[2] += (d * rgb[2]) >> 8;
    p[3] += d;
  }
  void put(int x, int y, int coverage) const {
    add(sums + 4 * (static_cast<std::size_t>(y - top) * width + (x - left)), std::min(255, coverage));
  }
  template <bool Transposed>
  void pair(int i, int j, int near, int far) const {
    if (Transposed) {
      std::uint32_t* p = sums + 4 * (static_cast<std::size_t>(i - top) * width + (j - left));
      add(p, near);
      add(p + 4, far);
    } else {
      std::uint32_t* p = sums + 4 * (static_cast<std::size_t>(j - top) * width + (i - left));
      add(p, near);
      add(p + 4 * static_cast<std::size_t>(width), far);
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
  // A pixel takes at most one fragment of each line: the depths are
  // shifted so that all the lines fit.
  shift_ = 0;
  while (lines >> shift_ >= MostLinesUnshifted && shift_ < 16)
    ++shift_;
}

void CoverageCanvas::line(double x0, double y0, double x1, double y1, std::uint32_t premultiplied) {
  if (pixels_ == 0 || (premultiplied >> 24) == 0)
    return;
  if (empty_) {
    // The sums are cleared only for a stretch that gets a line.
    depth_.assign(2 * pixels_, 0u);
    colour_ = premultiplied;
    empty_ = false;
    const std::uint32_t* depth = depthTable() + 256 * (premultiplied >> 24);
    for (int c = 0; c < 256; ++c)
      oneDepth_[c] = depth[c] >> shift_;
  } else if (!mixed_ && premultiplied != colour_) {
    mix();
  }
  if (!mixed_) {
    OneColour plot{depth_.data(), depth_.data() + pixels_, oneDepth_, limits_.left, limits_.top, width_, height_};
    raster::line(limits_, x0, y0, x1, y1, plot);
    return;
  }
  Mixed plot{channels_.data(), depthTable() + 256 * (premultiplied >> 24), limits_.left, limits_.top, width_,
             shift_, {0, 0, 0}};
  unpremultiplied(premultiplied, plot.rgb);
  raster::line(limits_, x0, y0, x1, y1, plot);
}

void CoverageCanvas::mix() {
  channels_.assign(4 * pixels_, 0u);
  std::uint32_t rgb[3];
  unpremultiplied(colour_, rgb);
  const std::uint32_t* columns = depth_.data() + pixels_;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const std::size_t p = static_cast<std::size_t>(y) * width_ + x;
      const std::uint32_t d = depth_[p] + columns[static_cast<std::size_t>(x) * height_ + y];
      for (int c = 0; c < 3; ++c)
        channels_[4 * p + c] = static_cast<std::uint32_t>((static_cast<std::uint64_t>(d) * rgb[c]) >> 8);
      channels_[4 * p + 3] = d;
    }
  mixed_ = true;
}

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
  std::uint32_t rgb[3];
  unpremultiplied(colour_, rgb);
  const std::uint32_t one[4] = {rgb[0] << 8, rgb[1] << 8, rgb[2] << 8, 65280u};
  const std::uint32_t* columns = depth_.data() + pixels_;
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
          const std::uint32_t depth =
              depth_[p] + columns[static_cast<std::size_t>(x - limits_.left) * height_ + (y - limits_.top)];
          if (depth)
            putInk(pixel, one, inkOf(static_cast<std::uint64_t>(depth) << shift_, table));
          continue;
        }
        const std::uint32_t* sums = &channels_[4 * p];
        if (!sums[3])
          continue;
        // The mean colour of the pixel's lines, weighed by their depth.
        const float toFixed = 65536.0f / static_cast<float>(sums[3]);
        const std::uint32_t colour[4] = {std::min(65280u, static_cast<std::uint32_t>(sums[0] * toFixed + 0.5f)),
                                         std::min(65280u, static_cast<std::uint32_t>(sums[1] * toFixed + 0.5f)),
                                         std::min(65280u, static_cast<std::uint32_t>(sums[2] * toFixed + 0.5f)),
                                         65280u};
        putInk(pixel, colour, inkOf(static_cast<std::uint64_t>(sums[3]) << shift_, table));
      }
    }
  }
}

} // namespace omx
