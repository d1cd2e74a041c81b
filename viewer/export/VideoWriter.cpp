/*
 * Picks a sink by the path's extension and feeds it pictures until the output is finished or
 * dropped. open() makes the sink, write() and addFirstPassFrame() pass their pictures through
 * sinkFrame(), and finish() lets the sink complete its output. Whether sink_ is set is what counts
 * as being open: a frame that fails resets it through cancel(), so later calls report that nothing
 * is open.
 */
#include "VideoWriter.h"

#include <QFileInfo>
#include <QImage>

#include "LibavMessages.h"
#include "VideoSinks.h"

namespace omx::viewer {

QStringList VideoWriter::extensions() {
  return {"gif", "mp4", "png", "webm"};
}

bool VideoWriter::formatOf(const QString& path, Format* format, QString* error) {
  // Only the part after the last dot counts, in lower case: clip.old.MP4 gives mp4.
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension == "mp4")
    *format = Format::Mp4;
  else if (extension == "webm")
    *format = Format::WebM;
  else if (extension == "gif")
    *format = Format::Gif;
  else if (extension == "png")
    *format = Format::PngSequence;
  else {
    *error = QString("Cannot tell the format of '%1' by its extension: known are .%2")
                 .arg(path, extensions().join(", ."));
    return false;
  }
  return true;
}

QSize VideoWriter::encodedSize(Format format, const QSize& size) {
  // Clearing the lowest bit rounds a side down to even: 641x481 becomes 640x480, and 640x480
  // stays.
  if (format == Format::Mp4 || format == Format::WebM)
    return QSize(size.width() & ~1, size.height() & ~1);
  return size;
}

VideoWriter::VideoWriter() = default;

VideoWriter::~VideoWriter() = default;

bool VideoWriter::open(const QString& path, const QSize& size, int fps, QString* error) {
  // Errors come back as messages, with what the libraries logged about
  // them; nothing of theirs goes to standard error.
  video::takeLibraryLog();
  // An unfinished earlier output is dropped before the new path is looked at, so a failed open()
  // leaves nothing open and the frame count at 0.
  cancel();
  written_.clear();
  Format format;
  if (!formatOf(path, &format, error))
    return false;
  if (size.width() < 2 || size.height() < 2 || fps < 1) {
    *error = QString("Cannot write '%1': frames of %2x%3 at %4 a second")
                 .arg(path)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(fps);
    return false;
  }
  if (format == Format::PngSequence)
    sink_ = video::makePngSequenceSink();
  else
    sink_ = video::makeLibavSink(format);
  size_ = size;
  if (!sink_->open(path, size, fps, error)) {
    sink_.reset();
    return false;
  }
  return true;
}

QImage VideoWriter::sinkFrame(const QImage& picture, QString* error) {
  if (!sink_) {
    *error = "Nothing is open to write to";
    return QImage();
  }
  if (picture.isNull()) {
    *error = QString("Cannot draw a frame of %1: out of memory").arg(video::sizeText(size_));
    cancel();
    return QImage();
  }
  if (picture.size() != size_) {
    *error = QString("A frame of %1x%2 in a file of %3x%4")
                 .arg(picture.width())
                 .arg(picture.height())
                 .arg(size_.width())
                 .arg(size_.height());
    cancel();
    return QImage();
  }
  const QImage::Format layout = picture.format();
  // These layouts go on without a conversion; any other, such as an 8-bit indexed picture, becomes
  // RGB32, which carries no alpha.
  const bool direct = layout == QImage::Format_RGB32 || layout == QImage::Format_ARGB32 ||
                      layout == QImage::Format_ARGB32_Premultiplied;
  return direct ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

bool VideoWriter::write(const QImage& picture, QString* error) {
  const QImage frame = sinkFrame(picture, error);
  if (frame.isNull())
    return false;
  if (!sink_->write(frame, error)) {
    cancel();
    return false;
  }
  ++frames_;
  return true;
}

bool VideoWriter::needsFirstPass() const {
  return sink_ && sink_->needsFirstPass();
}

bool VideoWriter::addFirstPassFrame(const QImage& picture, QString* error) {
  const QImage frame = sinkFrame(picture, error);
  if (frame.isNull())
    return false;
  if (!sink_->addFirstPassFrame(frame, error)) {
    cancel();
    return false;
  }
  return true;
}

bool VideoWriter::finish(QString* error) {
  if (!sink_) {
    *error = "Nothing is open to finish";
    return false;
  }
  // The sink is gone whether it succeeds or not, so finish() cannot be tried again. Only a success
  // fills written_, while frames_ keeps its count until the next open() or cancel().
  QStringList written;
  const bool ok = sink_->finish(&written, error);
  sink_.reset();
  if (ok)
    written_ = written;
  return ok;
}

void VideoWriter::cancel() {
  sink_.reset();
  frames_ = 0;
}

} // namespace omx::viewer
