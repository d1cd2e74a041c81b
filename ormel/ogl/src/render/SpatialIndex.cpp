/*
 * Finds the items whose boxes or lines meet a rectangle, using a stack of grids whose cells double
 * in size from level to level. Building files an item once, in the cell of its top left corner, on
 * the finest level whose cells are at least as large as the item. A query can therefore look just
 * one cell before the rectangle on every level, then test the candidates exactly. Items without a
 * usable box are kept apart and reported by every query. Items are named by their position in the
 * vector given to build().
 */
#include "SpatialIndex.h"

#include <algorithm>
#include <cmath>

#include <QRectF>

#include "ElementShapes.h"

namespace omx {
namespace {

// Cells of the finest level per item, about: most cells hold a few items.
constexpr double ItemsPerCell = 2.0;
// At most this many cells a side at the finest level.
constexpr double MaxSide = 8192.0;

// A reversed box fails as well as an infinite or NaN one, so the sizes computed from accepted
// boxes are not negative.
bool finite(const SpatialIndex::Box& b) {
  return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) && std::isfinite(b.bottom) &&
         b.left <= b.right && b.top <= b.bottom;
}

// Whether the item meets r: its box, and for a line, the line itself
// within its reach (and a little more, for the rounding of the box to
// floats).
bool meets(const SpatialIndex::Box& b, const QRectF& r) {
  // Comparisons are strict, so boxes that merely touch count as meeting.
  if (b.right < r.left() || b.left > r.right() || b.bottom < r.top() || b.top > r.bottom())
    return false;
  if (b.shape == SpatialIndex::Box::Shape::Box)
    return true;
  const double reach = b.reach;
  // Takes the reach off again to recover the line's own end points. A falling line runs from top
  // left to bottom right, with y growing downwards; the other kind joins the opposite corners.
  const double left = b.left + reach, right = b.right - reach, top = b.top + reach, bottom = b.bottom - reach;
  const bool falling = b.shape == SpatialIndex::Box::Shape::Falling;
  QPointF from(left, falling ? top : bottom), to(right, falling ? bottom : top);
  const double slack = reach + 1e-6 * std::max({std::abs(left), std::abs(right), std::abs(top), std::abs(bottom)});
  return clipSegment(from, to, r.adjusted(-slack, -slack, slack, slack));
}

} // namespace

// Replaces the former contents. It measures the extent, lays out the levels, then sorts items into
// cells by counting: one walk counts per cell, a running sum turns counts into offsets, and a
// second walk fills the slots.
void SpatialIndex::build(const std::vector<Box>& boxes) {
  count_ = boxes.size();
  levels_.clear();
  everywhere_.clear();
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
  std::size_t bounded = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    if (!finite(b)) {
      everywhere_.push_back(static_cast<unsigned>(i));
      continue;
    }
    if (bounded++ == 0) {
      left = b.left;
      top = b.top;
      right = b.right;
      bottom = b.bottom;
    } else {
      left = std::min(left, static_cast<double>(b.left));
      top = std::min(top, static_cast<double>(b.top));
      right = std::max(right, static_cast<double>(b.right));
      bottom = std::max(bottom, static_cast<double>(b.bottom));
    }
  }
  if (bounded == 0)
    return;
  x0_ = left;
  y0_ = top;
  // Items all on one point or one straight row would give a zero extent, and the divisions by the
  // cell size need it positive.
  const double width = std::max(right - left, 1e-30);
  const double height = std::max(bottom - top, 1e-30);
  // 200 items over 1000 by 1000 give cells of 100. The second bound matters for long, thin
  // extents, where the area alone would ask for far too many columns.
  double cell = std::sqrt(width * height * ItemsPerCell / static_cast<double>(bounded));
  cell = std::max({cell, width / MaxSide, height / MaxSide});
  // Levels up to one whose cell holds the whole extent.
  for (;;) {
    Level level;
    level.cell = cell;
    // The extra column takes items starting exactly on the far side: 1000 / 100 gives 11 columns,
    // the last for a left of 1000.
    level.columns = static_cast<int>(std::floor(width / cell)) + 1;
    level.rows = static_cast<int>(std::floor(height / cell)) + 1;
    levels_.push_back(std::move(level));
    // With cells of 100 over an extent of 1000, the levels are 100, 200, 400, 800 and 1600. The
    // last one can hold any item, so the search for a level below cannot run out.
    if (cell >= width && cell >= height)
      break;
    cell *= 2.0;
  }

  // Each item's level and cell, then the items sorted by cell, level by level.
  const int top_level = static_cast<int>(levels_.size()) - 1;
  std::vector<std::uint32_t> where(boxes.size());
  std::vector<std::uint8_t> levelOf(boxes.size());
  for (Level& level : levels_)
    level.start.assign(static_cast<std::size_t>(level.columns) * level.rows + 1, 0u);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    if (!finite(b))
      continue;
    const double side = std::max(b.right - b.left, b.bottom - b.top);
    int k = 0;
    // An item of side 150 goes past cells of 100 to those of 200, and so reaches at most into the
    // next cell each way. mark() relies on this.
    while (k < top_level && levels_[k].cell < side)
      ++k;
    Level& level = levels_[k];
    const int column = std::min(level.columns - 1, std::max(0, static_cast<int>((b.left - x0_) / level.cell)));
    const int row = std::min(level.rows - 1, std::max(0, static_cast<int>((b.top - y0_) / level.cell)));
    where[i] = static_cast<std::uint32_t>(row) * static_cast<std::uint32_t>(level.columns) +
               static_cast<std::uint32_t>(column);
    levelOf[i] = static_cast<std::uint8_t>(k);
    // Counted one slot ahead, so that after the running sum start[c] is where cell c begins and
    // start[c + 1] where it ends.
    ++level.start[where[i] + 1];
  }
  for (Level& level : levels_) {
    for (std::size_t c = 1; c < level.start.size(); ++c)
      level.start[c] += level.start[c - 1];
    level.items.resize(level.start.back());
    level.boxes.resize(level.start.back());
  }
  // A write position per cell, starting at the cell's offset; start itself must stay unchanged for
  // the queries.
  std::vector<std::vector<unsigned>> fill(levels_.size());
  for (std::size_t k = 0; k < levels_.size(); ++k)
    fill[k].assign(levels_[k].start.begin(), levels_[k].start.end() - 1);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (!finite(boxes[i]))
      continue;
    const int k = levelOf[i];
    const unsigned at = fill[k][where[i]]++;
    levels_[k].items[at] = static_cast<unsigned>(i);
    levels_[k].boxes[at] = boxes[i];
  }
}

// Only sets bits and clears none, so several rectangles can gather into one set. The caller must
// size bits for every item beforehand: item 70 is bit 6 of word 1.
void SpatialIndex::mark(const QRectF& r, std::vector<std::uint64_t>& bits) const {
  const auto set = [&bits](unsigned i) { bits[i >> 6] |= std::uint64_t(1) << (i & 63); };
  for (unsigned i : everywhere_)
    set(i);
  if (!(std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom())))
    return;
  for (const Level& level : levels_) {
    // Clamped while still a double, because converting an out-of-range value to int is undefined.
    // The low clamp stays below zero, so a rectangle wholly before the grid gives an empty range.
    const auto cellOf = [&level](double d, int count) {
      const double c = std::floor(d / level.cell);
      return static_cast<int>(std::min(static_cast<double>(count), std::max(-2.0, c)));
    };
    // An item of this level starts at most one cell before the rectangle.
    const int firstColumn = std::max(0, cellOf(r.left() - x0_, level.columns) - 1);
    const int lastColumn = std::min(level.columns - 1, cellOf(r.right() - x0_, level.columns));
    const int firstRow = std::max(0, cellOf(r.top() - y0_, level.rows) - 1);
    const int lastRow = std::min(level.rows - 1, cellOf(r.bottom() - y0_, level.rows));
    if (firstColumn > lastColumn || firstRow > lastRow)
      continue;
    for (int row = firstRow; row <= lastRow; ++row) {
      const std::size_t base = static_cast<std::size_t>(row) * level.columns;
      // Cells of a row lie one after another in the items, so a single run covers all the columns
      // wanted.
      const unsigned from = level.start[base + firstColumn];
      const unsigned to = level.start[base + lastColumn + 1];
      for (unsigned k = from; k < to; ++k)
        if (meets(level.boxes[k], r))
          set(level.items[k]);
    }
  }
}

} // namespace omx
