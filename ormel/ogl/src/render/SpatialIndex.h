#pragma once

#include <cstdint>
#include <vector>

class QRectF;

namespace omx {

// Where the items of a drawing (its nodes, or its edges) lie in the world,
// so that those meeting a rectangle are found without looking at the
// others. A grid at several cell sizes, each twice the last: an item is kept
// once, in the cell of its box's top left corner at the smallest size its
// box fits in, so that a cell's items reach at most into the next cell; the
// cells near a rectangle hold many items that do not meet it (at the coarse
// sizes, those of long edges anywhere in a large cell), each tested by its
// box, or its line.
class SpatialIndex {
public:
  // An item's box. For an item that is a straight line (an edge), the box
  // of the line grown by reach each way, and which diagonal of it the line
  // runs along: an edge whose box covers a small rectangle mostly passes
  // beside it.
  struct Box {
    enum class Shape : std::uint8_t {
      Box,     // the item fills its box
      Falling, // a line from the top left to the bottom right
      Rising,  // a line from the bottom left to the top right
    };
    float left, top, right, bottom;
    float reach = 0.0f;
    Shape shape = Shape::Box;
  };

  // Indexes items 0 .. boxes.size() - 1 by their boxes. An item whose box
  // is not finite is met by every rectangle.
  void build(const std::vector<Box>& boxes);

  // Sets, in bits (one per item, at least as many bits as items), the bit
  // of every item whose box (or line) meets r, and of some near it: a
  // caller tests each marked item itself.
  void mark(const QRectF& r, std::vector<std::uint64_t>& bits) const;

  std::size_t itemCount() const { return count_; }

private:
  struct Level {
    double cell = 0.0;
    int columns = 0;
    int rows = 0;
    std::vector<unsigned> start; // per cell, row by row, into items; one more at the end
    std::vector<unsigned> items;
    std::vector<Box> boxes; // of the items, in their order
  };

  std::size_t count_ = 0;
  double x0_ = 0.0;
  double y0_ = 0.0;
  std::vector<Level> levels_;
  std::vector<unsigned> everywhere_; // items met by every rectangle
};

} // namespace omx
