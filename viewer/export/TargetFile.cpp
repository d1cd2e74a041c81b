#include "TargetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "PartFiles.h"

namespace omx::viewer {
namespace {

QString errnoText(int code) {
  return QString::fromLocal8Bit(std::strerror(code));
}

QString kindOf(mode_t mode) {
  if (S_ISDIR(mode))
    return "a folder";
  if (S_ISCHR(mode))
    return "a character device";
  if (S_ISBLK(mode))
    return "a block device";
  if (S_ISFIFO(mode))
    return "a FIFO (named pipe)";
  if (S_ISSOCK(mode))
    return "a socket";
  return "not a regular file";
}

// The file that writing path would replace: a link followed to what it
// names, even when that does not exist yet.
QString resolve(const QString& path) {
  QFileInfo info(QFileInfo(path).absoluteFilePath());
  for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) {
    if (info.exists())
      return info.canonicalFilePath();
    info = QFileInfo(info.symLinkTarget());
  }
  return info.absoluteFilePath();
}

} // namespace

TargetFile::~TargetFile() {
  discard();
}

bool TargetFile::mayReplace(const QString& path, QString* reason) {
  struct stat status = {};
  if (stat(QFile::encodeName(path).constData(), &status) != 0) {
    if (errno == ENOENT)
      return true;
    *reason = errnoText(errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    *reason = "it is a folder";
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    *reason = QString("it is %1, not a regular file; only regular files are replaced")
                  .arg(kindOf(status.st_mode));
    return false;
  }
  // The mode's write bits, not only access(): root may write anything, but
  // a file made read-only is kept as Save keeps it for everyone.
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
      access(QFile::encodeName(path).constData(), W_OK) != 0) {
    *reason = "the file is read-only";
    return false;
  }
  return true;
}

bool TargetFile::prepare(const QString& path, QString* reason) {
  discard();
  target_ = resolve(path);
  if (!mayReplace(target_, reason))
    return false;
  const QFileInfo resolved(target_);
  const QDir folder = resolved.dir();
  if (!folder.exists()) {
    *reason = QString("the folder '%1' does not exist").arg(QDir::toNativeSeparators(folder.path()));
    return false;
  }
  PartFiles::removeStale(folder);
  QTemporaryFile part(PartFiles::templateFor(folder, resolved.fileName()));
  part.setAutoRemove(false);
  if (!part.open()) {
    *reason = QString("cannot write into the folder '%1': %2")
                  .arg(QDir::toNativeSeparators(folder.path()), part.errorString());
    return false;
  }
  writePath_ = part.fileName();
  slot_ = PartFiles::addFile(writePath_);
  // A temporary file is private; the finished one gets the permissions of
  // the file it replaces, or of any new file.
  struct stat old = {};
  mode_t mode = 0;
  if (stat(QFile::encodeName(target_).constData(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  chmod(QFile::encodeName(writePath_).constData(), mode);
  return true;
}

bool TargetFile::commit(QString* reason) {
  if (writePath_.isEmpty()) {
    *reason = "nothing was written";
    return false;
  }
  // Checked again: the target may have changed while the part was written.
  if (!mayReplace(target_, reason)) {
    discard();
    return false;
  }
  // On the disk before it takes the target's name, so that a crash leaves
  // the old file or the whole new one.
  const int descriptor = open(QFile::encodeName(writePath_).constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0 || fsync(descriptor) != 0) {
    *reason = errnoText(errno);
    if (descriptor >= 0)
      close(descriptor);
    discard();
    return false;
  }
  close(descriptor);
  if (std::rename(QFile::encodeName(writePath_).constData(), QFile::encodeName(target_).constData()) != 0) {
    *reason = QString("cannot put it in place: %1").arg(errnoText(errno));
    discard();
    return false;
  }
  PartFiles::forget(slot_);
  slot_ = -1;
  writePath_.clear();
  return true;
}

void TargetFile::discard() {
  if (!writePath_.isEmpty())
    QFile::remove(writePath_);
  PartFiles::forget(slot_);
  slot_ = -1;
  writePath_.clear();
}

} // namespace omx::viewer
