#pragma once

#include <memory>

#include <QSize>
#include <QString>
#include <QStringList>

#include "VideoWriter.h"

class QImage;

namespace omx::viewer {

// Where the pictures go: one implementation per kind of output.
class VideoWriter::Sink {
public:
  virtual ~Sink() = default;
  virtual bool open(const QString& path, const QSize& size, int fps, QString* error) = 0;
  // picture is ARGB32 (premultiplied or not, opaque), of the open size.
  virtual bool write(const QImage& picture, QString* error) = 0;
  virtual bool finish(QStringList* written, QString* error) = 0;
  // A format that has to see every frame before it writes the first.
  virtual bool needsFirstPass() const { return false; }
  virtual bool addFirstPassFrame(const QImage&, QString*) { return true; }
};

namespace video {

// "WIDTHxHEIGHT".
inline QString sizeText(const QSize& size) {
  return QString("%1x%2").arg(size.width()).arg(size.height());
}

// NAME.png as NAME-0000.png and on (PngSequenceSink.cpp).
std::unique_ptr<VideoWriter::Sink> makePngSequenceSink();
// MP4, WebM or GIF through FFmpeg's libraries (LibavSink.cpp).
std::unique_ptr<VideoWriter::Sink> makeLibavSink(VideoWriter::Format format);

} // namespace video
} // namespace omx::viewer
