#pragma once

#include <ormel/OglExport.h>

#include <cstddef>
#include <vector>

#include <QImage>

namespace omx {

// A sprite sheet cut into its frames. An image whose width is N times its
// height holds N frames left to right; one whose height is N times its width
// holds N frames top to bottom; any other image is a single frame.
class ORMEL_OGL_EXPORT AnimatedTexture {
public:
  // Cuts the sheet; a null image, one beyond TextureFile's limits, and one
  // that there is not the memory to convert give a texture with no frame.
  explicit AnimatedTexture(QImage sheet);

  int frameCount() const { return static_cast<int>(frames_.size()); }
  // The memory that the frames take, their pixels and their bookkeeping.
  std::size_t bytes() const { return bytes_; }
  // What the frames of a sheet of that size take, before it is decoded.
  static std::size_t bytesFor(const QSize& sheet);
  // How many frames a sheet of that size is cut into, before it is decoded;
  // 0 for an empty size.
  static int frameCountFor(const QSize& sheet);
  Qt::Orientation orientation() const { return orientation_; }
  // The frame that an element whose animation-frame value is v shows:
  // frame |v| mod N. Must not be called on a texture with no frame.
  const QImage& frameFor(int value) const { return frames_[frameIndex(value, frameCount())]; }
  const QImage& frame(int index) const { return frames_[index]; }

  // |value| mod frameCount, defined for every int (INT_MIN included);
  // 0 when frameCount is below 1.
  static int frameIndex(int value, int frameCount);

private:
  std::vector<QImage> frames_; // premultiplied ARGB32, ready to blit
  Qt::Orientation orientation_ = Qt::Horizontal;
  std::size_t bytes_ = 0;
};

} // namespace omx
