#pragma once

// Targets that saving and exporting must not replace, made in a test's own
// folder: FIFOs, device nodes (never the real ones of /dev), read-only files
// and small full file systems.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace omx::test {

inline bool isRoot() {
  return geteuid() == 0;
}

// Makes a scratch node at path: "fifo", or (root only) "null" and "full",
// character devices of the numbers of /dev/null and /dev/full.
inline bool makeNode(const QString& kind, const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (kind == "fifo")
    return mkfifo(name.constData(), 0666) == 0;
  const unsigned minor = kind == "null" ? 3 : 7;
  return mknod(name.constData(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

// The kind and device numbers of what path names itself (a link not followed).
inline QString nodeOf(const QString& path) {
  struct stat status = {};
  if (lstat(QFile::encodeName(path).constData(), &status) != 0)
    return "missing";
  if (S_ISFIFO(status.st_mode))
    return "fifo";
  if (S_ISCHR(status.st_mode))
    return QString("char %1,%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev));
  if (S_ISLNK(status.st_mode))
    return "link";
  if (S_ISDIR(status.st_mode))
    return "folder";
  return S_ISREG(status.st_mode) ? "file" : "other";
}

// A tmpfs of 16 KiB mounted on a new folder, filled up by a file "filler"
// so that the next block written fails with ENOSPC; unmounted at the end.
// Root only: isMounted() says whether it worked.
class FullFileSystem {
public:
  explicit FullFileSystem(const QString& path) : path_(path) {
    const QByteArray name = QFile::encodeName(path);
    if (!QDir().mkpath(path) || mount("tmpfs", name.constData(), "tmpfs", 0, "size=16k") != 0)
      return;
    mounted_ = true;
    QFile filler(QDir(path).filePath("filler"));
    if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
      const QByteArray block(1024, 'f');
      while (filler.write(block) == block.size()) {
      }
    }
  }
  ~FullFileSystem() {
    if (mounted_)
      umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
  }
  FullFileSystem(const FullFileSystem&) = delete;
  FullFileSystem& operator=(const FullFileSystem&) = delete;

  bool isMounted() const { return mounted_; }
  const QString& path() const { return path_; }

private:
  QString path_;
  bool mounted_ = false;
};

} // namespace omx::test
