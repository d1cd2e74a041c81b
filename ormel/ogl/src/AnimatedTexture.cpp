#include <ormel/AnimatedTexture.h>

namespace omx {

AnimatedTexture::AnimatedTexture(const QImage& sheet) {
  if (sheet.isNull())
    return;
  const QImage image = sheet.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width();
  const int h = image.height();
  if (w >= 2 * h && w % h == 0) {
    orientation_ = Qt::Horizontal;
    const int n = w / h;
    frames_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      frames_.push_back(image.copy(i * h, 0, h, h));
  } else if (h >= 2 * w && h % w == 0) {
    orientation_ = Qt::Vertical;
    const int n = h / w;
    frames_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      frames_.push_back(image.copy(0, i * w, w, w));
  } else {
    frames_.push_back(image);
  }
}

int AnimatedTexture::frameIndex(int value, int frameCount) {
  if (frameCount < 1)
    return 0;
  // Negating INT_MIN overflows an int; its magnitude fits an unsigned.
  const unsigned magnitude =
      value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  return static_cast<int>(magnitude % static_cast<unsigned>(frameCount));
}

} // namespace omx
