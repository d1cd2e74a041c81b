#pragma once

#include <limits>
#include <vector>

#include <QPointF>

namespace omx {

// What the thin lines of a picture would paint, row by row: each line
// counted as the pixels the line rasteriser writes for it (two a step along
// its major axis), spread evenly over the rows it crosses. One per chunk of
// the shared pass, added up when the pass is done; kept as differences
// between rows, so that a line costs two additions however many rows it
// crosses.
class RowFragments {
public:
  // Empty, for a picture of that many rows; keeps its memory.
  void reset(int rows);
  // The line from a to b, in pixels; rows outside the picture are left out.
  void add(const QPointF& a, const QPointF& b);
  // Adds these rows' fragments to total (as many rows as the picture has):
  // per row, not per difference.
  void addTo(std::vector<double>& total) const;

private:
  std::vector<double> deltas_; // one more than the rows
};

// Where a picture adds up the coverage of its thin lines instead of
// painting them one over another. The rows are taken in blocks of
// BlockRows, from the top of the picture; a block is dense when the
// fragments its thin lines would paint are at least threshold times its
// pixels. The blocks do not depend on how the picture is cut into bands, so
// that the picture is the same on any number of threads.
class DensityPlan {
public:
  static constexpr int BlockRows = 16;
  // Fragments per pixel from which a block's lines are added up: below it
  // they are drawn one over another as ever. Measured with the
  // DenseLines/<fragments per pixel>/{drawn,added} cases of ormel-bench:
  // adding up costs a fixed clear and tone mapping per pixel and less per
  // fragment, and is the faster from about 1.5 fragments per pixel; at 4,
  // lines of the usual thin-line alpha (a fifth) painted over one another
  // would already be three quarters dark where they cross, and the picture
  // starts to lose what it shows, so the switch is made there, with room
  // to spare below it for views that are merely busy.
  static constexpr double DenseFragmentsPerPixel = 4.0;
  // A threshold that no picture reaches: lines are always painted.
  static constexpr double Never = std::numeric_limits<double>::infinity();

  // Nothing dense.
  DensityPlan() = default;
  // The plan of a picture of rows.size() rows and width columns, from the
  // fragments of each row.
  DensityPlan(const std::vector<double>& rows, int width, double threshold);

  bool any() const { return any_; }
  bool dense(int row) const {
    const int block = row / BlockRows;
    return row >= 0 && block < static_cast<int>(dense_.size()) && dense_[static_cast<std::size_t>(block)];
  }
  // The estimated fragments per pixel of the block holding row.
  double fragmentsPerPixel(int row) const;

  // Calls run(top, bottom, dense) for each stretch of rows top <= y < bottom
  // of one kind, dense or not, that cuts [top, bottom) into.
  template <typename Run>
  void forRuns(int top, int bottom, Run&& run) const {
    int start = top;
    while (start < bottom) {
      const bool kind = dense(start);
      int end = (start / BlockRows + 1) * BlockRows;
      while (end < bottom && dense(end) == kind)
        end += BlockRows;
      end = end < bottom ? end : bottom;
      run(start, end, kind);
      start = end;
    }
  }

private:
  std::vector<char> dense_;
  std::vector<double> perPixel_;
  bool any_ = false;
};

} // namespace omx
