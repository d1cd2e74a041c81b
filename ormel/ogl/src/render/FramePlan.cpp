/*
 * Splits an image into horizontal bands and decides how many threads draw them. The constructor
 * fixes the bands from an estimate, and drawingThreads() later weighs the real work against the
 * same cost per thread.
 */
#include "FramePlan.h"

#include <algorithm>

#include <QImage>

#include "BandedRenderer.h"

namespace omx {

FramePlan::FramePlan(const QImage& image, int threads, std::size_t estimate)
    : automatic_(threads < 1),
      threads_(automatic_ ? BandedRenderer::defaultThreadCount() : threads),
      height_(image.height()) {
  // A band costs a painter of its own: a small picture is one band.
  int planned = threads_;
  // An estimate of 10000 gives 10000 / 4000 = 2 threads, hence at most 8 bands; an estimate below
  // 4000 still gives one.
  if (automatic_)
    planned = static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(threads_, estimate / WorkPerThread)));
  int bandCount = 1;
  if (planned > 1 && image.depth() == 32)
    bandCount = std::max(1, std::min(planned * BandsPerThread, height_ / BandedRenderer::MinBandHeight));
  bands_ = BandedRenderer::bands(image.size(), bandCount);
  // At least one entry, so bandOf() can read the last one even for an image without rows.
  bandOfRow_.assign(static_cast<std::size_t>(std::max(1, height_)), 0);
  for (int b = 0; b < static_cast<int>(bands_.size()); ++b)
    for (int y = bands_[b].top(); y <= bands_[b].bottom(); ++y)
      bandOfRow_[static_cast<std::size_t>(y)] = b;
}

int FramePlan::drawingThreads(std::size_t work) const {
  if (!automatic_)
    return threads_;
  return static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(threads_, work / WorkPerThread)));
}

} // namespace omx
