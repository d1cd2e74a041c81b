#pragma once

#include <ormel/OglExport.h>

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

class QFile;
class QImageReader;

namespace omx {

// Opens one texture image: the one place where the layer's texture cache, the
// viewer's reader, its texture library and its previews read image files.
// Only regular files and ":/" resources are opened (a named pipe, a device, a
// socket or a folder is refused before it is opened); the size the file
// declares is checked against the limits below before anything is decoded;
// of a file holding several images (an animated GIF) only the first is read.
class ORMEL_OGL_EXPORT TextureFile {
public:
  // At most 16384 pixels on either side, and at most 16 Mpixel (4096 x 4096)
  // in all, which is 64 MiB once decoded at 4 bytes a pixel, the form in which
  // textures are drawn.
  static constexpr int MaxSide = 16384;
  static constexpr int MaxPixelsSide = 4096;
  static constexpr qint64 MaxPixels = qint64(MaxPixelsSide) * MaxPixelsSide;
  static constexpr int BytesPerPixel = 4;
  static constexpr qint64 MaxBytes = MaxPixels * BytesPerPixel;

  // name is how messages call the texture (what the user wrote); the path
  // itself when empty.
  explicit TextureFile(const QString& path, const QString& name = QString());

  // Checks the file and the size it declares, without decoding it; on
  // success size() is that size. False with error() set otherwise.
  bool inspect();
  // The first image of the file, decoded; null with error() set when the
  // file cannot be opened, is beyond the limits or does not decode.
  QImage read();

  // The size the file declares, once inspect() or read() got that far.
  QSize size() const { return size_; }
  // Why the last inspect() or read() failed, naming the texture ("texture
  // 'x.png' is a named pipe ..."); empty after a success.
  const QString& error() const { return error_; }
  // The same without the name ("is a named pipe ..."), for messages that
  // name the file their own way.
  const QString& problem() const { return problem_; }

  // Empty when an image of that size may be a texture, else why not, with the
  // limit it breaks ("is 100000 x 100000 pixels, more than the 16384 x 16384
  // a texture may have"), without the texture's name.
  static QString sizeProblem(const QSize& size);

  // True when nothing is at path: no file, folder or link of that name
  // (ENOENT). False when something is there, and also when looking fails for
  // another reason (a loop of links, a folder on the way that may not be
  // searched): opening it then says that reason, not that it is missing.
  static bool missing(const QString& path);

private:
  // Opens the file into the reader and checks its declared size.
  bool open(QFile* file, QImageReader* reader);
  // Sets error() to the problem, with the texture's name; returns false.
  bool fail(const QString& problem);

  QString path_;
  QString name_;
  QSize size_;
  QString error_;
  QString problem_;
};

} // namespace omx
