#pragma once

#include <cstddef>
#include <vector>

#include <QRect>

class QImage;

namespace omx {

// How a picture is drawn in parallel: the threads, and the horizontal bands
// of the image, a few for each thread that the work keeps busy, so that
// threads whose bands are quickly drawn take more; no band lower than
// BandedRenderer::MinBandHeight; one band for a picture with little in it.
class FramePlan {
public:
  // Work is counted in lines and dots drawn: a painter's call for any other
  // element costs WholeWork of them, and a thread is worth WorkPerThread.
  static constexpr std::size_t WorkPerThread = 4000;
  static constexpr std::size_t WholeWork = 16;

  // The plan of image with threads threads (below 1: as many as there is
  // work for, at most one per processor), for work estimated as that much.
  FramePlan(const QImage& image, int threads, std::size_t estimate);

  // The threads the passes over the elements use.
  int threads() const { return threads_; }
  const std::vector<QRect>& bands() const { return bands_; }
  // The band holding row y, the first or the last one beyond the image.
  int bandOf(double y) const {
    if (!(y > 0.0))
      return 0;
    if (!(y < height_ - 1))
      return bandOfRow_.back();
    return bandOfRow_[static_cast<std::size_t>(y)];
  }
  // The threads that draw the bands, once the work is known.
  int drawingThreads(std::size_t work) const;

private:
  static constexpr int BandsPerThread = 4;

  bool automatic_;
  int threads_;
  int height_;
  std::vector<QRect> bands_;
  std::vector<int> bandOfRow_;
};

} // namespace omx
