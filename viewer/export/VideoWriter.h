#pragma once

#include <memory>

#include <QSize>
#include <QString>
#include <QStringList>

class QImage;

namespace omx::viewer {

// Writes equally spaced pictures of one size as a video or an animated
// image, through FFmpeg's libraries: MP4 (H.264, yuv420p), WebM (VP9,
// yuv420p), GIF (one palette made from all the frames, in a first pass over
// them), or a PNG sequence
// (NAME.png becomes NAME-0000.png, NAME-0001.png and on). The format follows
// the file's extension.
//
// Nothing half-written: the frames go to a part file in the target's folder
// (see TargetFile), which finish() renames to the target; any failure,
// cancel() and the destructor of an unfinished writer remove it, and a file
// that had the target's name stays as it was. Only regular, writable files
// are replaced: a device, a FIFO or a read-only file is refused. A PNG
// sequence replaces the earlier one of its name as a whole.
class VideoWriter {
public:
  enum class Format { Mp4, WebM, Gif, PngSequence };

  // The known extensions, lower case, in alphabetical order.
  static QStringList extensions();
  // The format of path's extension (in any case). False, with a message that
  // lists the known extensions in *error, for any other.
  static bool formatOf(const QString& path, Format* format, QString* error);
  // The frame size that a file of that format holds for pictures of size:
  // H.264 and VP9 in yuv420p take even sides, so an odd one loses its last
  // row or column.
  static QSize encodedSize(Format format, const QSize& size);

  VideoWriter();
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Starts a file of pictures of size, fps a second. False, with a message
  // naming the file and the reason in *error, when it cannot be made.
  bool open(const QString& path, const QSize& size, int fps, QString* error);
  // Adds the next picture (of the size given to open()). False, with the
  // reason in *error, when it cannot be written; the writer is then cancelled.
  bool write(const QImage& picture, QString* error);
  // True for a format that must see every picture once before it writes
  // the first (a GIF makes its palette from all of them): each picture goes
  // to addFirstPassFrame(), in order, then to write(), in the same order.
  bool needsFirstPass() const;
  // Adds the next picture of the first pass. False, with the reason in
  // *error, when it fails; the writer is then cancelled.
  bool addFirstPassFrame(const QImage& picture, QString* error);
  // Encodes what is left, closes the file and puts it in place. False, with
  // the reason in *error, when any of that fails; nothing is left behind then.
  bool finish(QString* error);
  // Drops everything written so far; the target stays as it was.
  void cancel();

  // The files finish() put in place: the target, or every frame of a PNG
  // sequence. Empty before.
  const QStringList& writtenFiles() const { return written_; }
  // The number of pictures written so far.
  int frameCount() const { return frames_; }

  class Sink;

private:
  // The picture in a layout the sinks take, or a null image (with the error,
  // and the file dropped if one is open) when it does not fit the open file.
  QImage sinkFrame(const QImage& picture, QString* error);

  std::unique_ptr<Sink> sink_;
  QSize size_;
  QStringList written_;
  int frames_ = 0;
};

} // namespace omx::viewer
