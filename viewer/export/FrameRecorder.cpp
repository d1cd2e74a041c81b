/*
 * Takes a picture at each redraw and writes the batch later from the event loop. start() connects
 * capture() to the widget, capture() queues pictures, and writePending() numbers and saves them.
 * captured_ runs ahead of written_ by the pictures still waiting.
 */
#include "FrameRecorder.h"

#include <QDir>
#include <QFileInfo>

#include <ormel/GlMainWidget.h>

#include "PngFile.h"
#include "TargetFile.h"

namespace omx::viewer {

FrameRecorder::FrameRecorder(GlMainWidget* widget, const QString& folder, int count, QObject* parent)
    : QObject(parent), widget_(widget), folder_(folder), count_(count) {}

QString FrameRecorder::framePath(int index) const {
  // Four digits are a minimum: 7 gives frame-0007.png, 12345 gives frame-12345.png.
  return QDir(folder_).filePath(QString("frame-%1.png").arg(index, 4, 10, QChar('0')));
}

bool FrameRecorder::start(QString* error) {
  if (!QDir().mkpath(folder_)) {
    *error = QString("Cannot make the folder '%1' for the frames").arg(folder_);
    return false;
  }
  const QFileInfo info(folder_);
  if (!info.isDir() || !info.isWritable()) {
    *error = QString("Cannot write frames into the folder '%1'").arg(folder_);
    return false;
  }
  if (!widget_) {
    *error = "There is no view to record";
    return false;
  }
  connect(widget_, &GlMainWidget::drawn, this, &FrameRecorder::capture);
  return true;
}

void FrameRecorder::capture() {
  if (stopped_ || captured_ >= count_ || !widget_)
    return;
  // A shallow copy: the frame buffer is copied only if the next redraw comes
  // before this one is written.
  pending_.push_back(widget_->frameBuffer());
  if (++captured_ == count_)
    disconnect(widget_, &GlMainWidget::drawn, this, &FrameRecorder::capture);
  // Only the first waiting picture posts a call. If two redraws come before it runs, the sizes are
  // 1 and 2, and one call writes both.
  if (pending_.size() == 1)
    QMetaObject::invokeMethod(this, &FrameRecorder::writePending, Qt::QueuedConnection);
}

void FrameRecorder::writePending() {
  std::vector<QImage> images;
  // Emptying pending_ at once lets the next capture() see size 1 and post a new call.
  images.swap(pending_);
  for (QImage& image : images) {
    // Drops a batch that was queued before an earlier one failed.
    if (stopped_)
      return;
    if (overlay_)
      overlay_(image);
    const QString path = framePath(written_);
    // A recording writes its frames in place, but only over regular files.
    QString reason;
    if (!TargetFile::mayReplace(path, &reason) || !PngFile::write(image, path, &reason)) {
      stopped_ = true;
      emit failed(QString("Cannot write the frame '%1': %2").arg(path, reason));
      return;
    }
    if (++written_ == count_)
      emit finished();
  }
}

} // namespace omx::viewer
