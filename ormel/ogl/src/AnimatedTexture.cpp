#include <ormel/AnimatedTexture.h>

#include <algorithm>
#include <utility>

#include <ormel/TextureFile.h>

namespace omx {
namespace {

// What a frame costs beside its pixels: the image's own record and the
// allocation around them. Counted for every frame after the first, so that
// a strip of many tiny frames is not taken for a small texture.
constexpr std::size_t FrameOverhead = 256;

} // namespace

AnimatedTexture::AnimatedTexture(QImage sheet) {
  // A sheet beyond the texture limits is not converted at all: its
  // conversion alone could take gigabytes.
  if (sheet.isNull() || !TextureFile::sizeProblem(sheet.size()).isEmpty())
    return;
  // In place when the sheet is not shared and has the depth already.
  QImage image = std::move(sheet);
  image.convertTo(QImage::Format_ARGB32_Premultiplied);
  // A conversion without the memory for it leaves a null image.
  const int w = image.width();
  const int h = image.height();
  if (image.isNull() || w < 1 || h < 1)
    return;
  const int n = frameCountFor(QSize(w, h));
  if (n > 1) {
    // A strip: square frames along its longer side.
    orientation_ = w > h ? Qt::Horizontal : Qt::Vertical;
    const int side = std::min(w, h);
    frames_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      frames_.push_back(w > h ? image.copy(i * side, 0, side, side) : image.copy(0, i * side, side, side));
  } else {
    frames_.push_back(image);
  }
  // A copy without the memory for it is null too: no texture then.
  for (const QImage& frame : frames_)
    if (frame.isNull()) {
      frames_.clear();
      return;
    }
  bytes_ = bytesFor(QSize(w, h));
}

std::size_t AnimatedTexture::bytesFor(const QSize& sheet) {
  const std::size_t w = static_cast<std::size_t>(std::max(0, sheet.width()));
  const std::size_t h = static_cast<std::size_t>(std::max(0, sheet.height()));
  if (w == 0 || h == 0)
    return 0;
  // Frames of a strip hold the sheet's pixels between them; any other sheet is one frame.
  const std::size_t frames = static_cast<std::size_t>(frameCountFor(sheet));
  return w * h * TextureFile::BytesPerPixel + (frames - 1) * FrameOverhead;
}

int AnimatedTexture::frameCountFor(const QSize& sheet) {
  const int w = sheet.width();
  const int h = sheet.height();
  if (w < 1 || h < 1)
    return 0;
  if ((w >= 2 * h && w % h == 0) || (h >= 2 * w && h % w == 0))
    return std::max(w, h) / std::min(w, h);
  return 1;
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
