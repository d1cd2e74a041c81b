/*
 * Collects written bytes in a 64 KiB buffer in front of a POSIX descriptor and remembers whether a
 * write failed. The order is open(), writes, then finish(), which flushes the rest and tells
 * whether all of it went through. Closing or destroying the device instead drops what is still
 * buffered.
 */
#include "FileOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>

#include "TargetFile.h"

namespace omx::viewer {
namespace {

constexpr int BufferBytes = 64 * 1024;

} // namespace

FileOutput::FileOutput(const QString& path) : path_(path) {}

FileOutput::~FileOutput() {
  close();
}

bool FileOutput::open(OpenMode mode) {
  if (!(mode & WriteOnly) || (mode & ReadOnly)) {
    setErrorString("the file is for writing only");
    return false;
  }
  descriptor_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor_ < 0) {
    setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  failed_ = false;
  buffer_.clear();
  buffer_.reserve(BufferBytes);
  return QIODevice::open(WriteOnly | Unbuffered);
}

bool FileOutput::writeOut(const char* data, qint64 length) {
  while (length > 0) {
    // A full disk may accept part of the data first: of 65536 bytes, 4096 go through, and the next
    // round gets the error with its errno.
    const ssize_t written = ::write(descriptor_, data, static_cast<std::size_t>(length));
    if (written < 0) {
      if (errno == EINTR)
        continue;
      setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
      failed_ = true;
      return false;
    }
    data += written;
    length -= written;
  }
  return true;
}

qint64 FileOutput::writeData(const char* data, qint64 length) {
  if (failed_ || descriptor_ < 0)
    return -1;
  // With 65000 bytes held, 1000 more would pass 65536, so the old ones go out first.
  if (buffer_.size() + length > BufferBytes) {
    if (!writeOut(buffer_.constData(), buffer_.size()))
      return -1;
    buffer_.clear();
  }
  // The buffer is empty by now, so writing a large block directly keeps the order.
  if (length >= BufferBytes)
    return writeOut(data, length) ? length : -1;
  buffer_.append(data, static_cast<int>(length));
  return length;
}

bool FileOutput::finish() {
  if (descriptor_ < 0)
    return false;
  const bool ok = !failed_ && writeOut(buffer_.constData(), buffer_.size());
  buffer_.clear();
  // Closing can report a delayed write error, so its result counts too.
  const int closed = ::close(descriptor_);
  descriptor_ = -1;
  if (ok && closed != 0) {
    setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
    failed_ = true;
  }
  QIODevice::close();
  return ok && closed == 0;
}

void FileOutput::close() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
  buffer_.clear();
  QIODevice::close();
}

bool FileOutput::writeWhole(const QString& path, const std::function<bool(QIODevice*)>& write,
                            QString* reason) {
  reason->clear();
  TargetFile target;
  if (!target.prepare(path, reason))
    return false;
  // Declared after target, so an early return closes the file before target is destroyed.
  FileOutput file(target.writePath());
  if (!file.open(QIODevice::WriteOnly)) {
    *reason = file.errorString();
    return false;
  }
  if (!write(&file))
    return false;
  if (!file.finish()) {
    *reason = file.errorString();
    return false;
  }
  return target.commit(reason);
}

} // namespace omx::viewer
