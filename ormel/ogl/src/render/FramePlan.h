#pragma once

#include <algorithm>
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
  // element costs WholeWork of them in every band it reaches, and one more
  // for every PixelsPerWork pixels it covers in the picture (a large node's
  // frame, a thick edge's band), and a thread is worth WorkPerThread.
  static constexpr std::size_t WorkPerThread = 4000;
  static constexpr std::size_t WholeWork = 16;
  static constexpr double PixelsPerWork = 16.0;

  // The work of covering that many pixels (none for none, or not a number).
  static std::size_t pixelWork(double pixels) {
    return pixels > 0.0 ? static_cast<std::size_t>(std::min(pixels, 1e15) / PixelsPerWork) : 0;
  }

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
