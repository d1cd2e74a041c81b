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
// painting them one over another, and how finely. The rows are taken in
// blocks of BlockRows, from the top of the picture; a block is dense when
// the fragments its thin lines would paint are at least threshold times its
// pixels, and its lines then add up pixel by pixel in the band that draws
// it; a block of at least fieldThreshold fragments a pixel is deep, and its
// lines add up on the coarser grid of a DensityField, walked once for the
// whole picture. The blocks do not depend on how the picture is cut into
// bands, so that the picture is the same on any number of threads.
class DensityPlan {
public:
  enum class Kind { Painted, Added, Field };

  static constexpr int BlockRows = 16;
  // Fragments per pixel from which a block's lines are added up: below it
  // they are painted one over another as ever. Measured with the
  // DenseLines/<fragments per pixel>/{painted,added} cases of ormel-bench
  // (one band, lines crossing it in every direction): adding up costs a
  // fixed clearing and tone mapping of the band's pixels and about 0.6
  // times the instructions per fragment, and is as fast at about 2
  // fragments a pixel, 1.1 times faster at 4, 2.1 at 8 and 2.7 at 32
  // (2026-12-21, a busy machine). From about 4 on, the pixels where lines
  // gather take tens of fragments, and lines of a thin line's least
  // alpha (a fifth) painted over one another leave them nearly black (ten
  // of them 0.89 of full ink): the start of the flat dark disc. The switch
  // is made there, so that views that are only busy stay as they were.
  static constexpr double DenseFragmentsPerPixel = 4.0;
  // Fragments per pixel from which a block's lines are added up on the
  // coarse grid of a DensityField: there a pixel takes the lines of dozens
  // of others around it, their ink a smooth field. Measured with the
  // DenseLines/<fragments per pixel>/{added,field} cases: on one band the
  // field, on cells of 8 x 8 pixels, its clearing and spreading back
  // included, is a little slower than adding up at 4 and faster from 8 on
  // (1.3 times at 8, 1.5 at 16, 1.7 at 32, 1.5 at 128; 2026-12-21, a busy
  // machine), before its real gain, each line walked once rather than
  // once in every band it crosses. The tiles of a
  // deep block that are not deep still add their lines up pixel by pixel.
  static constexpr double FieldFragmentsPerPixel = 16.0;
  // A threshold that no picture reaches: lines are always painted.
  static constexpr double Never = std::numeric_limits<double>::infinity();

  // Nothing dense.
  DensityPlan() = default;
  // The plan of a picture of rows.size() rows and width columns, from the
  // fragments of each row; no block deep unless fieldThreshold is given.
  DensityPlan(const std::vector<double>& rows, int width, double threshold, double fieldThreshold = Never);

  // Whether any block adds up its lines, in the band or on the field.
  bool any() const { return any_; }
  // Whether any block is deep, and the rows from the first deep block's
  // top to the last one's bottom (empty when none is).
  bool anyField() const { return fieldTop_ < fieldBottom_; }
  int fieldTop() const { return fieldTop_; }
  int fieldBottom() const { return fieldBottom_; }

  Kind kind(int row) const {
    const int block = row / BlockRows;
    return row >= 0 && block < static_cast<int>(kinds_.size()) ? kinds_[static_cast<std::size_t>(block)]
                                                                : Kind::Painted;
  }
  bool dense(int row) const { return kind(row) != Kind::Painted; }
  // The estimated fragments per pixel of the block holding row.
  double fragmentsPerPixel(int row) const;

  // Calls run(top, bottom, kind) for each stretch of rows top <= y < bottom
  // of one kind that cuts [top, bottom) into.
  template <typename Run>
  void forRuns(int top, int bottom, Run&& run) const {
    int start = top;
    while (start < bottom) {
      const Kind here = kind(start);
      int end = (start / BlockRows + 1) * BlockRows;
      while (end < bottom && kind(end) == here)
        end += BlockRows;
      end = end < bottom ? end : bottom;
      run(start, end, here);
      start = end;
    }
  }

private:
  std::vector<Kind> kinds_;
  std::vector<double> perPixel_;
  bool any_ = false;
  int fieldTop_ = 0;
  int fieldBottom_ = 0;
};

} // namespace omx
