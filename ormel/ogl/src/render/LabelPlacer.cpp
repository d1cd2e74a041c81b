/*
 * Cuts label text to length and packs label rectangles, first come, first served. A rectangle
 * taken is indexed in every grid cell it touches, so a new one is compared only with those sharing
 * a cell.
 */
#include "LabelPlacer.h"

#include <algorithm>
#include <cmath>

namespace omx {

QString displayedLabel(const std::string& utf8) {
  // Counted by the bytes that begin a character: all but 10xxxxxx.
  std::size_t end = 0;
  int characters = 0;
  while (end < utf8.size()) {
    if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80) {
      // True only when a 201st character begins, so the cut falls between characters and exactly
      // 200 get no ellipsis.
      if (characters == MaxLabelCharacters)
        return QString::fromUtf8(utf8.data(), static_cast<int>(end)) + QChar(0x2026);
      ++characters;
    }
    ++end;
  }
  return QString::fromStdString(utf8);
}

// At least one cell each way keeps the clamped indices in place() from going negative.
LabelPlacer::LabelPlacer(const QSizeF& viewport)
    : columns_(std::max(1, static_cast<int>(std::ceil(viewport.width() / Cell)))),
      rows_(std::max(1, static_cast<int>(std::ceil(viewport.height() / Cell)))),
      cells_(static_cast<std::size_t>(columns_) * rows_) {}

bool LabelPlacer::place(const QRectF& rect) {
  if (rect.left() < 0.0 || rect.top() < 0.0 || rect.right() > columns_ * Cell ||
      rect.bottom() > rows_ * Cell)
    return false;
  // With four columns, a right edge at 128 gives 128 / 32 = 4, clamped to 3.
  const int left = std::min(columns_ - 1, static_cast<int>(rect.left() / Cell));
  const int right = std::min(columns_ - 1, static_cast<int>(rect.right() / Cell));
  const int top = std::min(rows_ - 1, static_cast<int>(rect.top() / Cell));
  const int bottom = std::min(rows_ - 1, static_cast<int>(rect.bottom() / Cell));
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      for (int i : cells_[static_cast<std::size_t>(y) * columns_ + x])
        if (placed_[i].intersects(rect))
          return false;
  // Stored only once every cell has passed, so a refused rectangle leaves no trace.
  const int index = static_cast<int>(placed_.size());
  placed_.push_back(rect);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      cells_[static_cast<std::size_t>(y) * columns_ + x].push_back(index);
  return true;
}

} // namespace omx
