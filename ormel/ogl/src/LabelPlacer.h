#pragma once

#include <vector>

#include <QRectF>
#include <QSizeF>

namespace omx {

// Keeps labels of one pass from overlapping: a label is placed only where no
// earlier one lies, checked through a coarse grid of the viewport.
class LabelPlacer {
public:
  explicit LabelPlacer(const QSizeF& viewport);
  // True, and the rectangle taken, when it lies inside the viewport and
  // meets no rectangle taken before.
  bool place(const QRectF& rect);

private:
  static constexpr double Cell = 32.0;
  int columns_;
  int rows_;
  std::vector<QRectF> placed_;
  std::vector<std::vector<int>> cells_; // indices into placed_
};

} // namespace omx
