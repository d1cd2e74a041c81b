/*
 * Draws one image on several threads by giving each band of rows its own painter over the same
 * pixel memory. The simple render() picks a band count from the threads and the height, cuts the
 * rows with bands() and passes them to the other render(), which runs drawBand() through
 * parallelFor() on pool(). Nothing locks the pixels, so bands that overlap would race.
 */
#include "BandedRenderer.h"

#include <algorithm>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QThread>
#include <QThreadPool>

#include <ormel/internal/ParallelFor.h>

namespace omx {
namespace {

void drawBand(uchar* bits, qsizetype bytesPerLine, const QImage& image, const QRect& band, int index, int worker,
              const BandedRenderer::DrawBandAt& draw) {
  // The band's rows of the one image, shared, not copied.
  QImage slice(bits + band.top() * bytesPerLine, image.width(), band.height(), static_cast<int>(bytesPerLine),
               image.format());
  slice.setDevicePixelRatio(image.devicePixelRatio());
  QPainter painter(&slice);
  painter.translate(0.0, -band.top());
  // Set after the translation, so that the clip is read in whole-image coordinates like the band
  // itself.
  painter.setClipRect(band);
  draw(painter, band, index, worker);
}

} // namespace

int BandedRenderer::defaultThreadCount() {
  // Asked once: the system's answer reads a file each time.
  static const int count = std::max(1, QThread::idealThreadCount());
  return count;
}

std::vector<QRect> BandedRenderer::bands(const QSize& size, int count) {
  std::vector<QRect> result;
  const int height = std::max(0, size.height());
  // A height of 0 still gives one band, an empty one, and the division below never meets a zero
  // count.
  count = std::max(1, std::min(count, height));
  for (int i = 0; i < count; ++i) {
    // Each bottom is the next band's top, so rounding leaves no gap: height 10 in 3 bands gives
    // rows 0-2, 3-5 and 6-9.
    const int top = static_cast<int>(static_cast<long long>(height) * i / count);
    const int bottom = static_cast<int>(static_cast<long long>(height) * (i + 1) / count);
    result.emplace_back(0, top, size.width(), bottom - top);
  }
  return result;
}

QThreadPool& BandedRenderer::pool() {
  static QThreadPool pool;
  static const bool configured = [] {
    pool.setExpiryTimeout(-1);
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    return true;
  }();
  Q_UNUSED(configured);
  return pool;
}

void BandedRenderer::render(QImage& image, const std::vector<QRect>& bands, int threads, const DrawBandAt& draw) {
  if (image.isNull() || bands.empty())
    return;
  if (bands.size() == 1 && bands.front() == image.rect()) {
    QPainter painter(&image);
    draw(painter, image.rect(), 0, 0);
    return;
  }
  uchar* bits = image.bits(); // detaches here, once, before any thread writes
  const qsizetype bytesPerLine = image.bytesPerLine();
  parallelFor(pool(), static_cast<int>(bands.size()), threads, [&](int i, int worker) {
    // Cut to the image, so that no slice reaches beyond its pixel memory.
    const QRect band = bands[static_cast<std::size_t>(i)] & image.rect();
    if (!band.isEmpty())
      drawBand(bits, bytesPerLine, image, band, i, worker, draw);
  });
}

void BandedRenderer::render(QImage& image, int threads, const DrawBand& draw) {
  if (image.isNull())
    return;
  if (threads < 1)
    threads = defaultThreadCount();
  // With 8 threads, 40 rows give 40 / 16 = 2 bands, and 31 rows one.
  const int count = image.depth() == 32 ? std::min(threads, image.height() / MinBandHeight) : 1;
  if (count <= 1) {
    QPainter painter(&image);
    draw(painter, image.rect());
    return;
  }
  render(image, bands(image.size(), count), count,
         [&draw](QPainter& painter, const QRect& band, int, int) { draw(painter, band); });
}

} // namespace omx
