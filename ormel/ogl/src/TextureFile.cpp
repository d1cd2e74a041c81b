#include <ormel/TextureFile.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace omx {
namespace {

bool isResource(const QString& path) {
  return path.startsWith(QLatin1Char(':'));
}

// Empty for a regular file; else what the file is instead.
QString notRegular(mode_t mode) {
  if (S_ISREG(mode))
    return QString();
  if (S_ISDIR(mode))
    return QStringLiteral("a folder");
  if (S_ISFIFO(mode))
    return QStringLiteral("a named pipe (FIFO)");
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return QStringLiteral("a device");
  if (S_ISSOCK(mode))
    return QStringLiteral("a socket");
  return QStringLiteral("a special file");
}

QString kindProblem(const QString& kind) {
  return QString("is %1, not an image file: only regular files are read as textures").arg(kind);
}

QString errnoText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Opens a file for reading without ever blocking on it: what the path names
// is looked at before it is opened (a named pipe would block the open, a
// device should not be opened at all) and again after, in case it changed in
// between. Empty on success, else the problem.
QString openRegular(const QString& path, QFile* file) {
  if (isResource(path)) {
    const QFileInfo info(path);
    if (!info.exists())
      return QStringLiteral("does not exist");
    if (info.isDir())
      return kindProblem(QStringLiteral("a folder"));
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly))
      return QString("cannot be opened: %1").arg(file->errorString());
    return QString();
  }
  const QByteArray native = QFile::encodeName(path);
  struct stat before {};
  if (::stat(native.constData(), &before) != 0)
    return QString("cannot be opened: %1").arg(errnoText(errno));
  if (!notRegular(before.st_mode).isEmpty())
    return kindProblem(notRegular(before.st_mode));
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return QString("cannot be opened: %1").arg(errnoText(errno));
  struct stat after {};
  if (::fstat(fd, &after) != 0) {
    const QString problem = QString("cannot be read: %1").arg(errnoText(errno));
    ::close(fd);
    return problem;
  }
  if (!notRegular(after.st_mode).isEmpty()) {
    ::close(fd);
    return kindProblem(notRegular(after.st_mode));
  }
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return QString("cannot be opened: %1").arg(file->errorString());
  }
  return QString();
}

// The reader's own message, or what failed when it has none.
QString readerProblem(const QImageReader& reader) {
  const QString text = reader.error() == QImageReader::UnknownError ? QStringLiteral("the image data cannot be decoded")
                                                                     : reader.errorString();
  return QString("is not a readable image (%1)").arg(text);
}

} // namespace

TextureFile::TextureFile(const QString& path, const QString& name)
    : path_(path), name_(name.isEmpty() ? path : name) {}

QString TextureFile::sizeProblem(const QSize& size) {
  const qint64 width = size.width();
  const qint64 height = size.height();
  if (width < 1 || height < 1)
    return QString("is %1 x %2 pixels, an image without pixels").arg(width).arg(height);
  if (width > MaxSide || height > MaxSide)
    return QString("is %1 x %2 pixels, more than the %3 x %3 a texture may have")
        .arg(width)
        .arg(height)
        .arg(MaxSide);
  if (width * height > MaxPixels)
    return QString("is %1 x %2 pixels, %3 in all, more than the %4 pixels (%5 x %5, %6 MiB decoded) a "
                   "texture may have")
        .arg(width)
        .arg(height)
        .arg(width * height)
        .arg(MaxPixels)
        .arg(MaxPixelsSide)
        .arg(MaxBytes >> 20);
  return QString();
}

bool TextureFile::missing(const QString& path) {
  if (isResource(path))
    return !QFileInfo(path).exists();
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
    return false;
  return errno == ENOENT;
}

bool TextureFile::inspect() {
  QFile file;
  QImageReader reader;
  return open(&file, &reader);
}

QImage TextureFile::read() {
  QFile file;
  QImageReader reader;
  if (!open(&file, &reader))
    return QImage();
  // One read() decodes the first image only, however many the file holds.
  QImage image = reader.read();
  if (image.isNull()) {
    fail(readerProblem(reader));
    return QImage();
  }
  // A decoder that gives more than it declared is held to the same limits.
  const QString problem = sizeProblem(image.size());
  if (!problem.isEmpty()) {
    fail(problem);
    return QImage();
  }
  return image;
}

bool TextureFile::open(QFile* file, QImageReader* reader) {
  error_.clear();
  problem_.clear();
  size_ = QSize();
  const QString problem = openRegular(path_, file);
  if (!problem.isEmpty())
    return fail(problem);
  // The format comes from the content: a GIF named .png is read as a GIF.
  reader->setDevice(file);
  if (!reader->canRead())
    return fail(readerProblem(*reader));
  size_ = reader->size();
  if (!size_.isValid()) {
    if (reader->error() != QImageReader::UnknownError)
      return fail(readerProblem(*reader));
    const QByteArray format = reader->format();
    return fail(QString("does not declare its size%1, so it is not decoded: a texture may have at most %2 x %2 "
                        "pixels")
                    .arg(format.isEmpty() ? QString() : QString(" (a %1 image)").arg(QString::fromLatin1(format)))
                    .arg(MaxSide));
  }
  const QString tooLarge = sizeProblem(size_);
  if (!tooLarge.isEmpty())
    return fail(tooLarge);
  return true;
}

bool TextureFile::fail(const QString& problem) {
  problem_ = problem;
  error_ = QString("texture '%1' %2").arg(name_, problem);
  return false;
}

} // namespace omx
