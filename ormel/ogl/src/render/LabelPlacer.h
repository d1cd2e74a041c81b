#pragma once

#include <string>
#include <vector>

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace omx {

// A label is shown at most this many characters long: a longer one could
// never fit beside its node at a readable size.
constexpr int MaxLabelCharacters = 200;

// The text of a label as it is drawn: the first MaxLabelCharacters
// characters (code points) of utf8, followed by an ellipsis when the text
// is longer. Only that much of the text is read and decoded, so that a label
// of megabytes costs what its shown part does.
QString displayedLabel(const std::string& utf8);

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
