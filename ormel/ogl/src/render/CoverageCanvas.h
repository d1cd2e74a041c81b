#pragma once

#include <cstdint>
#include <vector>

#include "DensityPlan.h"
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
  void line(double x0, double y0, double x1, double y1, std::uint32_t premultiplied) {
    line(limits_, x0, y0, x1, y1, premultiplied);
  }
  // The same, only its pixels within within, which lies within the limits.
  void line(const raster::Limits& within, double x0, double y0, double x1, double y1, std::uint32_t premultiplied);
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

// The optical depth of a picture's thin lines where they lie deepest,
// added up on a grid of cells of Cell x Cell pixels rather than pixel by
// pixel: there a pixel takes the lines of dozens around it, their ink is a
// smooth field, and a line walked over cells costs a Cell-th of its walk
// over pixels. Each line is walked once, whatever bands it crosses. Every
// worker adds its share of the lines on a grid of its own, without locks;
// the grids are then added up, and each band puts the ink of its rows into
// the image, every pixel's depth (and colour) interpolated between the four
// cells nearest to its middle, through the tone curve of densityInk(). The
// sums are integers, so that the picture does not depend on how the lines
// were shared out. Keeps its memory from one picture to the next.
class DensityField {
public:
  static constexpr int Cell = 8;
  static constexpr int TileColumns = 16;

  // Starts over for a picture of width x height pixels whose rows top to
  // bottom are to be resolved, with workers grids to add lines on.
  void begin(int width, int height, int top, int bottom, int workers) {
    beginLines(width, height, workers);
    resolveRows(top, bottom);
  }
  // The same in two steps: the grids first, empty, for lines to be added
  // before it is known which rows will be resolved; then those rows, top
  // to bottom, before prepare().
  void beginLines(int width, int height, int workers);
  void resolveRows(int top, int bottom);
  // Whether the grids were begun for a picture of that size and workers,
  // and have not been resolved since.
  bool begunFor(int width, int height, int workers) const {
    return begun_ && width == width_ && height == height_ && workers <= static_cast<int>(grids_.size());
  }
  // Whether the last picture that began the grids resolved rows of them.
  bool usedLast() const { return usedLast_; }
  // Forgets the grids' lines: the picture had no rows to resolve.
  void unused() {
    begun_ = false;
    usedLast_ = false;
  }
  // Adds a line one pixel wide, in a colour given as premultiplied ARGB, on
  // the grid of worker; one call at a time per worker.
  void line(int worker, double x0, double y0, double x1, double y1, std::uint32_t premultiplied);
  // Adds the workers' grids up: prepare() once, then sum() for stretches
  // of the field's rows (gridRows()) that cut it into, in any order and on
  // any threads.
  void prepare();
  int gridRows() const { return rows_; }
  void sum(int firstRow, int lastRow);
  // Sorts the field's tiles, TileColumns wide and a block of the plan's
  // rows high, into deep ones, whose pixels are at least deepFrom deep on
  // the average, and the others, where a line or a few still show as lines.
  void sortTiles(double deepFrom);
  // Calls near(block) for each block of rows (the plan's, counted from the
  // picture's top), from the top, in which the line from (x0, y0) to
  // (x1, y1) comes within two pixels of a tile that is not deep.
  template <typename Near>
  void forShallowBlocks(double x0, double y0, double x1, double y1, Near&& near) const {
    constexpr int Rows = DensityPlan::BlockRows;
    constexpr double PerRows = 1.0 / Rows, PerTile = 1.0 / TileColumns;
    const double lowest = std::min(y0, y1) - 2.0, highest = std::max(y0, y1) + 2.0;
    const int first = std::max(firstBlock_, raster::floorInt(std::max(-Rows * 1.0, lowest) * PerRows));
    const int last = std::min(firstBlock_ + tileRows_ - 1, raster::floorInt(std::min(1e7, highest) * PerRows));
    if (first > last)
      return;
    const double leftmost = std::min(x0, x1) - 2.0, rightmost = std::max(x0, x1) + 2.0;
    // Most lines of a deep view lie among deep tiles only: one look at the
    // tiles of the line's box, two pixels more each way, tells, and the
    // blocks one by one are looked at only for the others.
    if (!shallowInBox(first, last, leftmost, rightmost))
      return;
    const double dy = y1 - y0, perRow = dy != 0.0 ? (x1 - x0) / dy : 0.0;
    // The line's column two rows above each block and two below it, within
    // its ends, one block after the other.
    double above = x0 + (first * Rows - 2.0 - y0) * perRow;
    const double across = (Rows + 4.0) * perRow, next = Rows * perRow;
    for (int block = first; block <= last; ++block, above += next) {
      const double below = above + across;
      const double left = dy != 0.0 ? std::max(leftmost, std::min(above, below) - 2.0) : leftmost;
      const double right = dy != 0.0 ? std::min(rightmost, std::max(above, below) + 2.0) : rightmost;
      const int from = std::max(0, raster::floorInt(std::max(-1.0, left) * PerTile));
      const int to = raster::floorInt(std::min(1e7, right) * PerTile);
      const std::size_t row = static_cast<std::size_t>(block - firstBlock_) * (tileColumns_ + 1);
      // Beyond the last tile, nothing is deep.
      if (to >= tileColumns_ || (from <= to && shallowBefore_[row + static_cast<std::size_t>(to) + 1] >
                                                   shallowBefore_[row + static_cast<std::size_t>(from)]))
        near(block);
    }
  }
  // Calls run(left, right) for each stretch of columns of tiles that are
  // not deep, within left to right, in the block of rows holding row.
  template <typename Run>
  void forShallow(int row, int left, int right, Run&& run) const {
    const std::size_t first = tileRow(row);
    const auto deep = [&](int t) {
      return first != NoTiles && t < tileColumns_ && deep_[first + static_cast<std::size_t>(t)];
    };
    for (int t = std::max(0, left) / TileColumns; t * TileColumns < right;) {
      if (deep(t)) {
        ++t;
        continue;
      }
      int end = t + 1;
      while (end * TileColumns < right && !deep(end))
        ++end;
      run(std::max(left, t * TileColumns), std::min(right, end * TileColumns));
      t = end;
    }
  }
  // Puts the ink of the lines over the pixels of deep tiles of target
  // within its limits and the rows top to bottom, source-over; pixels of no
  // depth are left as they are.
  void resolve(const PixelCanvas& target, int top, int bottom) const;

private:
  struct Grid {
    bool empty = true;
    bool mixed = false;
    std::uint32_t colour = 0; // of every line so far, while not mixed
    // Per cell: the depth; once mixed, also blue, green and red weighed by
    // depth, three a cell.
    std::vector<std::uint64_t> depth;
    std::vector<std::uint64_t> channels;
  };
  struct OneColour;
  struct Mixed;
  // Walks the line from (u0, v0) to (u1, v1), in cells, calling
  // add(cell, depth) for each cell it gives depth to, full that of a cell
  // crossed from side to side along an axis.
  template <typename Add>
  void walk(double u0, double v0, double u1, double v1, double full, const Add& add) const;
  void mix(Grid& grid) const;
  void sortDeepTiles(double deepFrom); // of the summed grid, total_
  // The cell whose middle is at or before the middle of pixel p, along x
  // or y alike (the cells start one cell before the picture).
  static int cellBefore(int p) { return floorDiv(2 * p + 1 + Cell, 2 * Cell); }
  static int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

  // Whether any tile that is not deep lies in the blocks first to last
  // (the picture's) and the columns of pixels left to right, or the
  // columns reach beyond the last tile; from the counts of shallowArea_.
  bool shallowInBox(int first, int last, double left, double right) const {
    const int from = std::max(0, raster::floorInt(std::max(-1.0, left) * (1.0 / TileColumns)));
    const int to = raster::floorInt(std::min(1e7, right) * (1.0 / TileColumns));
    if (to >= tileColumns_)
      return true;
    if (from > to)
      return false;
    const std::size_t stride = static_cast<std::size_t>(tileColumns_) + 1;
    const std::size_t above = static_cast<std::size_t>(first - firstBlock_) * stride;
    const std::size_t below = static_cast<std::size_t>(last - firstBlock_ + 1) * stride;
    const std::size_t a = static_cast<std::size_t>(from), b = static_cast<std::size_t>(to) + 1;
    return shallowArea_[below + b] - shallowArea_[below + a] - shallowArea_[above + b] + shallowArea_[above + a] > 0;
  }

  static constexpr std::size_t NoTiles = ~std::size_t(0);
  // The first tile of the block of rows holding row, NoTiles beyond the field.
  std::size_t tileRow(int row) const {
    const int block = row / DensityPlan::BlockRows - firstBlock_;
    return row >= 0 && block >= 0 && block < tileRows_ ? static_cast<std::size_t>(block) * tileColumns_ : NoTiles;
  }

  int width_ = 0;
  int height_ = 0;
  bool begun_ = false;    // grids begun, rows not yet resolved
  bool usedLast_ = false; // the last picture resolved rows
  int firstBlock_ = 0;
  int tileRows_ = 0;
  int tileColumns_ = 0;
  std::vector<char> deep_; // per tile, row by row
  // Per row of tiles, for each column, the tiles that are not deep before
  // it: one more column than the tiles.
  std::vector<int> shallowBefore_;
  // For each row of tiles and column, the tiles that are not deep above it
  // and before it: one more row and column than the tiles.
  std::vector<int> shallowArea_;
  int columns_ = 0;
  int rows_ = 0; // of cells, the first at firstRow_
  int firstRow_ = 0;
  std::vector<Grid> grids_;
  Grid* total_ = nullptr; // the grid the others are added to, after prepare()
};

} // namespace omx
