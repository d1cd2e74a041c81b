#include <ormel/BandedRenderer.h>

#include <algorithm>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace omx {
namespace {

// Bands lower than this are not worth a thread: every band walks the whole
// graph to find what falls in it.
constexpr int MinBandHeight = 16;

// Threads kept for drawing alone, apart from the application's global pool,
// so that long work queued there never delays a redraw; never expired, so
// that a redraw does not start threads.
QThreadPool& drawingPool() {
  static QThreadPool pool;
  static const bool configured = [] {
    pool.setExpiryTimeout(-1);
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    return true;
  }();
  Q_UNUSED(configured);
  return pool;
}

void drawBand(uchar* bits, qsizetype bytesPerLine, const QImage& image, int index, int count,
              const BandedRenderer::DrawBand& draw) {
  const int top = static_cast<int>(static_cast<long long>(image.height()) * index / count);
  const int bottom = static_cast<int>(static_cast<long long>(image.height()) * (index + 1) / count);
  // The band's rows of the one image, shared, not copied.
  QImage slice(bits + top * bytesPerLine, image.width(), bottom - top, static_cast<int>(bytesPerLine),
               image.format());
  slice.setDevicePixelRatio(image.devicePixelRatio());
  QPainter painter(&slice);
  painter.translate(0.0, -top);
  const QRect band(0, top, image.width(), bottom - top);
  painter.setClipRect(band);
  draw(painter, band);
}

} // namespace

int BandedRenderer::defaultThreadCount() {
  return std::max(1, QThread::idealThreadCount());
}

void BandedRenderer::render(QImage& image, int threads, const DrawBand& draw) {
  if (image.isNull())
    return;
  if (threads < 1)
    threads = defaultThreadCount();
  const int count = image.depth() == 32 ? std::min(threads, image.height() / MinBandHeight) : 1;
  if (count <= 1) {
    QPainter painter(&image);
    draw(painter, image.rect());
    return;
  }

  uchar* bits = image.bits(); // detaches here, once, before any thread writes
  const qsizetype bytesPerLine = image.bytesPerLine();
  QThreadPool& pool = drawingPool();
  QSemaphore done;
  for (int i = 1; i < count; ++i) {
    pool.start(QRunnable::create([&, i] {
      drawBand(bits, bytesPerLine, image, i, count, draw);
      done.release();
    }));
  }
  drawBand(bits, bytesPerLine, image, 0, count, draw);
  done.acquire(count - 1);
}

} // namespace omx
