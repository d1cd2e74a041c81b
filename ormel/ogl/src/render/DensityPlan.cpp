/*
 * Estimates how many pixels thin lines would write in each row of a picture and from that picks
 * how each block of rows is drawn. A RowFragments is reset() to the picture's height before add()
 * notes lines in it, and addTo() turns its differences into rows of a shared total. The
 * DensityPlan constructor averages such totals over blocks and fixes each block's kind, which
 * later queries only look up.
 */
#include "DensityPlan.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "LineRaster.h"

namespace omx {

void RowFragments::reset(int rows) {
  deltas_.assign(static_cast<std::size_t>(std::max(0, rows) + 1), 0.0);
}

void RowFragments::add(const QPointF& a, const QPointF& b) {
  const int rows = static_cast<int>(deltas_.size()) - 1;
  const double top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
  // Lines are cut to the picture and a little beyond before they get here.
  if (!(top < rows && bottom >= 0.0 && bottom - top < 1e8))
    return;
  // Two pixels a step along the major axis, over the rows the line and the
  // second pixel of its last step reach; a line over a few rows divides by
  // a table, as most lines of a busy view are short.
  static const std::array<double, 65> perRows = [] {
    std::array<double, 65> t{};
    for (std::size_t n = 1; n < t.size(); ++n)
      t[n] = 1.0 / static_cast<double>(n);
    return t;
  }();
  const int first = raster::floorInt(top);
  const int last = raster::floorInt(bottom) + 1;
  const int spanned = last - first + 1;
  const double share = spanned < static_cast<int>(perRows.size()) ? perRows[static_cast<std::size_t>(spanned)]
                                                                   : 1.0 / spanned;
  const double major = std::max(std::abs(b.x() - a.x()), bottom - top);
  // From (0, 2.3) to (10, 4.6): rows 2 to 5, major 10, so 2 * 11 / 4 = 5.5 a row.
  const double perRow = 2.0 * (major + 1.0) * share;
  // The share was taken over the line's whole span, so rows above the picture drop theirs instead
  // of pushing it into row 0.
  deltas_[static_cast<std::size_t>(std::max(0, first))] += perRow;
  // A line reaching the bottom edge ends in the extra last entry, which addTo() never reads.
  deltas_[static_cast<std::size_t>(std::min(rows, last + 1))] -= perRow;
}

void RowFragments::addTo(std::vector<double>& total) const {
  double running = 0.0;
  const std::size_t rows = std::min(total.size(), deltas_.empty() ? 0 : deltas_.size() - 1);
  for (std::size_t y = 0; y < rows; ++y) {
    running += deltas_[y];
    total[y] += running;
  }
}

DensityPlan::DensityPlan(const std::vector<double>& rows, int width, double threshold, double fieldThreshold) {
  const int height = static_cast<int>(rows.size());
  const int blocks = (height + BlockRows - 1) / BlockRows;
  kinds_.assign(static_cast<std::size_t>(blocks), Kind::Painted);
  perPixel_.assign(static_cast<std::size_t>(blocks), 0.0);
  if (width <= 0)
    return;
  for (int block = 0; block < blocks; ++block) {
    const int top = block * BlockRows, bottom = std::min(height, top + BlockRows);
    double fragments = 0.0;
    for (int y = top; y < bottom; ++y)
      fragments += rows[static_cast<std::size_t>(y)];
    // The last block may be shorter: of 40 rows it has 8, and is divided by those.
    const double perPixel = fragments / (static_cast<double>(width) * (bottom - top));
    perPixel_[static_cast<std::size_t>(block)] = perPixel;
    if (perPixel >= threshold && perPixel >= fieldThreshold) {
      kinds_[static_cast<std::size_t>(block)] = Kind::Field;
      if (fieldTop_ == fieldBottom_)
        fieldTop_ = top;
      // Blocks that are not deep can lie inside this range: deep blocks 2 and 5 give rows 32 to
      // 96.
      fieldBottom_ = bottom;
    } else if (perPixel >= threshold) {
      kinds_[static_cast<std::size_t>(block)] = Kind::Added;
    }
    any_ = any_ || kinds_[static_cast<std::size_t>(block)] != Kind::Painted;
  }
}

double DensityPlan::fragmentsPerPixel(int row) const {
  const int block = row / BlockRows;
  // Row is tested itself, since division truncates toward zero and would put -1 in block 0.
  if (row < 0 || block >= static_cast<int>(perPixel_.size()))
    return 0.0;
  return perPixel_[static_cast<std::size_t>(block)];
}

} // namespace omx
