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

// Beyond, up to a depth of 1024 (where the hubs of large drawings lie), in
// steps of 64 4096ths: there the ink grows by less than a 4096th over a
// whole depth.
constexpr int DeepStepShift = 6;
constexpr std::uint64_t DeepTableSize = 1024 * DepthOne >> DeepStepShift;

const std::uint16_t* deepInkTable() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(DeepTableSize);
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<std::uint16_t>(
          densityInk(static_cast<double>(i << DeepStepShift) / DepthOne) * InkOne + 0.5);
    return t;
  }();
  return table.data();
}

// The ink of depth, from inkTable() and deepInkTable(), fetched once by
// the caller.
inline int inkOf(std::uint64_t depth, const std::uint16_t* table, const std::uint16_t* deepTable) {
  if (depth < InkTableSize)
    return table[depth];
  if ((depth >> DeepStepShift) < DeepTableSize)
    return deepTable[depth >> DeepStepShift];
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

void CoverageCanvas::line(const raster::Limits& within, double x0, double y0, double x1, double y1,
                          std::uint32_t premultiplied) {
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
    raster::line(within, x0, y0, x1, y1, plot);
    return;
  }
  Mixed plot{channels_.data(), depthTable() + 256 * (premultiplied >> 24), limits_.left, limits_.top, width_,
             shift_, {0, 0, 0}};
  unpremultiplied(premultiplied, plot.rgb);
  raster::line(within, x0, y0, x1, y1, plot);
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
  const std::uint16_t* deep = deepInkTable();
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
            putInk(pixel, one, inkOf(static_cast<std::uint64_t>(depth) << shift_, table, deep));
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
        putInk(pixel, colour, inkOf(static_cast<std::uint64_t>(sums[3]) << shift_, table, deep));
      }
    }
  }
}

namespace {

// Depth on the field, per pixel, in 65536ths.
constexpr int FieldDepthShift = 16;

// The depth that a line of alpha a (of 255) crossing a cell from side to
// side gives each of the cell's pixels, in 65536ths: its depth there,
// -ln(1 - a), over Cell of the cell's Cell x Cell pixels. Worked out once.
const double* fieldDepthTable() {
  static const std::vector<double> table = [] {
    std::vector<double> t(256);
    for (int a = 0; a < 256; ++a)
      t[static_cast<std::size_t>(a)] = std::min(MostDepth, -std::log1p(-std::min(a / 255.0, 1.0 - 1e-9))) *
                                       (1 << FieldDepthShift) / DensityField::Cell;
    return t;
  }();
  return table.data();
}

// Walks a line over cells along its major axis u, a cell (column of u) at
// a time: each cell it crosses shares the line's depth there between the
// two cells of the minor axis v nearest to the line, as much as the line's
// length within it. Only the additions that a grid of cells needs: the
// amounts are integers, worked out from the line alone, so that a cell
// receives the same whatever grid, worker or colour mode adds it up.
// Add takes add(i, j, amount) for cell i along u, j along v; with Checked,
// only the cells within [iLow, iHigh) x [jLow, jHigh) are given.
template <bool Checked, typename Add>
void walkCells(double u0, double v0, double u1, double v1, double full, int iLow, int iHigh, int jLow, int jHigh,
               const Add& add) {
  if (u0 > u1) {
    std::swap(u0, u1);
    std::swap(v0, v1);
  }
  const double slope = (v1 - v0) / (u1 - u0);
  // As much depth a cell crossed as one crossed along an axis, for the
  // same length: sqrt(1 + slope^2) for |slope| up to 1, within 0.2 %.
  const double square = slope * slope;
  const double gain = 1.0 + square * (0.5 - 0.0857864376269 * square);
  const std::uint64_t amount = static_cast<std::uint64_t>(full * gain + 0.5);
  if (amount == 0)
    return;
  const auto inside = [&](int i, int j) {
    return !Checked || (i >= iLow && i < iHigh && j >= jLow && j < jHigh);
  };
  const auto share = [&](int i, int j, std::uint64_t near, std::uint64_t all) {
    if (inside(i, j))
      add(i, j, near);
    if (inside(i, j + 1))
      add(i, j + 1, all - near);
  };
  int first = raster::floorInt(u0);
  int last = raster::floorInt(u1);
  // The cells crossed from side to side, in fixed point as the pixel walk.
  int wholeFirst = first + 1, wholeLast = last - 1;
  if (Checked) {
    wholeFirst = std::max(wholeFirst, iLow);
    wholeLast = std::min(wholeLast, iHigh - 1);
    // Only where the line comes within a cell of the grid across: a long
    // line over a few rows costs those rows' share of it.
    const double across = v0 + (0.5 - u0) * slope - 0.5; // at the middle of cell 0
    if (slope != 0.0) {
      double a = (jLow - 2.0 - across) / slope, b = (jHigh + 1.0 - across) / slope;
      if (a > b)
        std::swap(a, b);
      a = std::max(a, iLow - 2.0);
      b = std::min(b, iHigh + 2.0);
      wholeFirst = std::max(wholeFirst, raster::floorInt(a));
      wholeLast = std::min(wholeLast, raster::floorInt(b) + 1);
    } else if (across < jLow - 1.0 || across >= jHigh) {
      wholeLast = wholeFirst - 1;
    }
  }
  const auto fixed = [](double x) { return static_cast<std::int64_t>(x < 0.0 ? x - 0.5 : x + 0.5); };
  const std::int64_t step = fixed(slope * 65536.0);
  std::int64_t v = fixed((v0 + (0.5 - u0) * slope - 0.5) * 65536.0) + step * wholeFirst;
  for (int i = wholeFirst; i <= wholeLast; ++i, v += step) {
    const int j = static_cast<int>(v >> 16);
    const std::uint64_t far = (amount * static_cast<std::uint64_t>((v >> 8) & 0xff) + 128) >> 8;
    share(i, j, amount - far, amount);
  }
  // The ends, each within a cell: its share of the cell's width.
  const auto end = [&](int i) {
    const double a = std::max(u0, static_cast<double>(i)), b = std::min(u1, i + 1.0);
    const std::uint64_t part = static_cast<std::uint64_t>(amount * (b - a) + 0.5);
    if (part == 0)
      return;
    const double at = v0 + ((a + b) / 2.0 - u0) * slope - 0.5;
    const int j = raster::floorInt(at);
    const std::uint64_t far = static_cast<std::uint64_t>(part * (at - j) + 0.5);
    share(i, j, part - std::min(far, part), part);
  };
  if (!Checked || (first >= iLow && first < iHigh))
    end(first);
  if (last != first && (!Checked || (last >= iLow && last < iHigh)))
    end(last);
}

} // namespace

// Adds a line's depth to a grid of one colour.
struct DensityField::OneColour {
  std::uint64_t* depth; // of the grid's first row
  int columns;

  void operator()(std::size_t cell, std::uint64_t d) const { depth[cell] += d; }
};

// Adds a line's depth, and its colour weighed by it.
struct DensityField::Mixed {
  std::uint64_t* depth;
  std::uint64_t* channels;
  int columns;
  std::uint32_t rgb[3];

  void operator()(std::size_t cell, std::uint64_t d) const {
    depth[cell] += d;
    channels[3 * cell] += d * rgb[0];
    channels[3 * cell + 1] += d * rgb[1];
    channels[3 * cell + 2] += d * rgb[2];
  }
};

void DensityField::beginLines(int width, int height, int workers) {
  // Every row of the picture, and two cells more each way than its
  // columns and rows: the lines of the picture, cut a little beyond it,
  // are walked without a test a cell, and the pixels at its edges take
  // their cells' neighbours.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  columns_ = (width_ + Cell - 1) / Cell + 3;
  firstRow_ = 0;
  rows_ = height_ > 0 ? cellBefore(height_ - 1) + 3 : 0;
  grids_.resize(static_cast<std::size_t>(std::max(1, workers)));
  for (Grid& grid : grids_) {
    grid.empty = true;
    grid.mixed = false;
  }
  total_ = nullptr;
  begun_ = true;
}

void DensityField::resolveRows(int top, int bottom) {
  top = std::max(0, top);
  bottom = std::min(height_, bottom);
  firstBlock_ = top / DensityPlan::BlockRows;
  tileRows_ = top < bottom ? (bottom - 1) / DensityPlan::BlockRows + 1 - firstBlock_ : 0;
  tileColumns_ = (width_ + TileColumns - 1) / TileColumns;
  deep_.assign(static_cast<std::size_t>(tileRows_) * static_cast<std::size_t>(tileColumns_), 0);
  begun_ = false;
  usedLast_ = true;
}

template <typename Add>
void DensityField::walk(double u0, double v0, double u1, double v1, double full, const Add& add) const {
  if (!(std::abs(u0) < 1e7 && std::abs(v0) < 1e7 && std::abs(u1) < 1e7 && std::abs(v1) < 1e7))
    return;
  const int columns = columns_;
  const bool across = std::abs(u1 - u0) >= std::abs(v1 - v0);
  if (across && u0 == u1)
    return;
  // The cells a line may give depth to, worked out once: a line within
  // the grid is walked without a test a cell.
  const double uLow = std::min(u0, u1), uHigh = std::max(u0, u1);
  const double vLow = std::min(v0, v1), vHigh = std::max(v0, v1);
  // (A cell's two cells across are those around the line's place less
  // half a cell.)
  const bool within =
      uLow >= 0.75 && vLow >= 0.75 && uHigh < columns_ - 0.75 && vHigh < firstRow_ + rows_ - 0.75;
  if (across) {
    const auto at = [&](int i, int j, std::uint64_t d) {
      add(static_cast<std::size_t>(j - firstRow_) * columns + static_cast<std::size_t>(i), d);
    };
    if (within)
      walkCells<false>(u0, v0, u1, v1, full, 0, 0, 0, 0, at);
    else
      walkCells<true>(u0, v0, u1, v1, full, 0, columns_, firstRow_, firstRow_ + rows_, at);
  } else {
    const auto at = [&](int i, int j, std::uint64_t d) {
      add(static_cast<std::size_t>(i - firstRow_) * columns + static_cast<std::size_t>(j), d);
    };
    if (within)
      walkCells<false>(v0, u0, v1, u1, full, 0, 0, 0, 0, at);
    else
      walkCells<true>(v0, u0, v1, u1, full, firstRow_, firstRow_ + rows_, 0, columns_, at);
  }
}

void DensityField::line(int worker, double x0, double y0, double x1, double y1, std::uint32_t premultiplied) {
  const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
  if (cells == 0 || (premultiplied >> 24) == 0)
    return;
  Grid& grid = grids_[static_cast<std::size_t>(worker)];
  if (grid.empty) {
    // A grid is cleared only for a picture that gives it a line.
    grid.depth.assign(cells, 0u);
    grid.colour = premultiplied;
    grid.empty = false;
  } else if (!grid.mixed && premultiplied != grid.colour) {
    mix(grid);
  }
  const double full = fieldDepthTable()[premultiplied >> 24];
  // In cells: the first cell's row and column hold the pixels just beyond
  // the picture's top and left.
  constexpr double toCells = 1.0 / Cell;
  const double u0 = x0 * toCells + 1.0, v0 = y0 * toCells + 1.0;
  const double u1 = x1 * toCells + 1.0, v1 = y1 * toCells + 1.0;
  if (!grid.mixed) {
    walk(u0, v0, u1, v1, full, OneColour{grid.depth.data(), columns_});
    return;
  }
  Mixed plot{grid.depth.data(), grid.channels.data(), columns_, {0, 0, 0}};
  unpremultiplied(premultiplied, plot.rgb);
  walk(u0, v0, u1, v1, full, plot);
}

void DensityField::mix(Grid& grid) const {
  // Exactly what the lines so far would have added one by one: every one of
  // them had this colour, and a product distributes over the sum.
  std::uint32_t rgb[3];
  unpremultiplied(grid.colour, rgb);
  grid.channels.resize(3 * grid.depth.size());
  for (std::size_t k = 0; k < grid.depth.size(); ++k)
    for (int c = 0; c < 3; ++c)
      grid.channels[3 * k + static_cast<std::size_t>(c)] = grid.depth[k] * rgb[c];
  grid.mixed = true;
}

void DensityField::prepare() {
  total_ = nullptr;
  bool mixed = false;
  for (Grid& grid : grids_) {
    if (grid.empty)
      continue;
    if (!total_)
      total_ = &grid;
    mixed = mixed || grid.mixed || grid.colour != total_->colour;
  }
  if (mixed)
    for (Grid& grid : grids_)
      if (!grid.empty && !grid.mixed)
        mix(grid);
}

void DensityField::sum(int firstRow, int lastRow) {
  if (!total_)
    return;
  const std::size_t from = static_cast<std::size_t>(std::max(0, firstRow)) * columns_;
  const std::size_t to = static_cast<std::size_t>(std::min(rows_, lastRow)) * columns_;
  for (const Grid& grid : grids_) {
    if (grid.empty || &grid == total_)
      continue;
    for (std::size_t k = from; k < to; ++k)
      total_->depth[k] += grid.depth[k];
    if (total_->mixed)
      for (std::size_t k = 3 * from; k < 3 * to; ++k)
        total_->channels[k] += grid.channels[k];
  }
}

void DensityField::sortTiles(double deepFrom) {
  std::fill(deep_.begin(), deep_.end(), 0);
  if (total_)
    sortDeepTiles(deepFrom);
  // With no line on the field, no tile is deep.
  shallowBefore_.assign(static_cast<std::size_t>(tileRows_) * (tileColumns_ + 1), 0);
  for (int b = 0; b < tileRows_; ++b)
    for (int t = 0; t < tileColumns_; ++t) {
      const std::size_t at = static_cast<std::size_t>(b) * (tileColumns_ + 1) + t;
      shallowBefore_[at + 1] = shallowBefore_[at] + !deep_[static_cast<std::size_t>(b) * tileColumns_ + t];
    }
  const std::size_t stride = static_cast<std::size_t>(tileColumns_) + 1;
  shallowArea_.assign(static_cast<std::size_t>(tileRows_ + 1) * stride, 0);
  for (std::size_t at = 0; at < static_cast<std::size_t>(tileRows_) * stride; ++at)
    shallowArea_[at + stride] = shallowArea_[at] + shallowBefore_[at];
}

void DensityField::sortDeepTiles(double deepFrom) {
  const double least = deepFrom * (1 << FieldDepthShift);
  const std::uint64_t* depth = total_->depth.data();
  const int height = (firstRow_ + rows_ - 1) * Cell; // rows of pixels the grid holds, at the most
  for (int b = 0; b < tileRows_; ++b) {
    const int top = (firstBlock_ + b) * DensityPlan::BlockRows;
    const int bottom = std::min(top + DensityPlan::BlockRows, height);
    // The cells of a pixel's own: pixel p lies in cell p / Cell + 1.
    const int firstCellRow = std::max(firstRow_, top / Cell + 1);
    const int lastCellRow = std::min(firstRow_ + rows_ - 1, (bottom - 1) / Cell + 1);
    for (int t = 0; t < tileColumns_; ++t) {
      const int left = t * TileColumns, right = std::min(width_, left + TileColumns);
      const int firstCell = left / Cell + 1, lastCell = (right - 1) / Cell + 1;
      std::uint64_t sum = 0;
      for (int r = firstCellRow; r <= lastCellRow; ++r)
        for (int c = firstCell; c <= lastCell; ++c)
          sum += depth[static_cast<std::size_t>(r - firstRow_) * columns_ + c];
      const int cells = (lastCellRow - firstCellRow + 1) * (lastCell - firstCell + 1);
      deep_[static_cast<std::size_t>(b) * tileColumns_ + t] = cells > 0 && static_cast<double>(sum) >= least * cells;
    }
  }
}

void DensityField::resolve(const PixelCanvas& target, int top, int bottom) const {
  if (!total_ || !target.valid())
    return;
  const raster::Limits into = target.limits();
  const int left = std::max(0, into.left), right = std::min(width_, into.right);
  top = std::max({top, into.top, 0});
  bottom = std::min(bottom, into.bottom);
  if (!(left < right && top < bottom && cellBefore(top) >= firstRow_ && cellBefore(bottom - 1) + 1 < firstRow_ + rows_))
    return;
  const std::uint16_t* table = inkTable();
  const std::uint16_t* deep = deepInkTable();
  std::uint32_t rgb[3];
  unpremultiplied(total_->colour, rgb);
  const std::uint32_t one[4] = {rgb[0] << 8, rgb[1] << 8, rgb[2] << 8, 65280u};
  const std::uint64_t* depth = total_->depth.data();
  const std::uint64_t* channels = total_->mixed ? total_->channels.data() : nullptr;
  // The weights of two cells along each axis are in 2 Cell ths: the
  // product of both, (2 Cell)^2, and the field's 65536ths, to the tone
  // table's 4096ths.
  constexpr int WeightShift = Cell == 2 ? 4 : Cell == 4 ? 6 : 8; // log2((2 Cell)^2)
  static_assert((2 * Cell) * (2 * Cell) == 1 << WeightShift, "the weights' shift follows the cell");
  constexpr int ToInk = WeightShift + FieldDepthShift - 12;
  static_assert(DepthOne == 1 << 12, "the tone table's depth is in 4096ths");
  const std::uint64_t half = std::uint64_t(1) << (ToInk - 1);
  for (int y = top; y < bottom; ++y) {
    const int n = 2 * y + 1 + Cell;
    const std::uint64_t below = static_cast<std::uint64_t>(n % (2 * Cell)), above = 2 * Cell - below;
    const std::size_t row = static_cast<std::size_t>(n / (2 * Cell) - firstRow_) * columns_;
    const std::size_t tiles = tileRow(y);
    if (tiles == NoTiles)
      continue;
    // The row's two cells above and below a pixel, weighed, for the cells
    // left and right of it: worked out once for the Cell pixels that
    // share them.
    std::size_t cached = ~std::size_t(0);
    std::uint64_t leftColumn = 0, rightColumn = 0;
    const auto column = [&](std::size_t k) { return above * depth[k] + below * depth[k + columns_]; };
    for (int x = left; x < right; ++x) {
      const int tile = x / TileColumns;
      if (!deep_[tiles + static_cast<std::size_t>(tile)]) {
        x = (tile + 1) * TileColumns - 1;
        continue;
      }
      std::uint32_t* pixel = target.pixel(x, y);
      const int m = 2 * x + 1 + Cell;
      const std::uint64_t after = static_cast<std::uint64_t>(m % (2 * Cell)), before = 2 * Cell - after;
      const std::size_t k = row + static_cast<std::size_t>(m / (2 * Cell));
      if (k != cached) {
        leftColumn = k == cached + 1 ? rightColumn : column(k);
        rightColumn = column(k + 1);
        cached = k;
      }
      const std::uint64_t d = before * leftColumn + after * rightColumn;
      if (!d)
        continue;
      const int ink = inkOf((d + half) >> ToInk, table, deep);
      if (!ink)
        continue;
      if (!channels) {
        putInk(pixel, one, ink);
        continue;
      }
      const std::uint64_t wa = above * before, wb = above * after, wc = below * before, wd = below * after;
      const std::size_t kc = k + static_cast<std::size_t>(columns_);
      std::uint32_t colour[4] = {0, 0, 0, 65280u};
      for (std::size_t c = 0; c < 3; ++c) {
        const std::uint64_t weighed = wa * channels[3 * k + c] + wb * channels[3 * (k + 1) + c] +
                                      wc * channels[3 * kc + c] + wd * channels[3 * (kc + 1) + c];
        colour[c] = static_cast<std::uint32_t>(std::min<std::uint64_t>(65280u, (weighed << 8) / d));
      }
      putInk(pixel, colour, ink);
    }
  }
}

} // namespace omx
