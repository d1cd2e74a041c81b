#pragma once

#include <QString>

namespace omx::viewer {

// The one place that decides whether a file may be written and replaces it
// whole, for Save, Save As, Save picture and every export. The bytes go to a
// part file beside the target (see PartFiles), which commit() renames onto
// it once complete; discard() and the destructor of an uncommitted one
// remove it, and the target stays as it was.
//
// Only regular files are replaced: a folder, a device, a FIFO or a socket
// is refused, and so is a read-only file (no write permission in its mode,
// whoever runs the viewer). A symbolic link stays a link: the file it names
// is replaced (or made, when the link dangles).
class TargetFile {
public:
  TargetFile() = default;
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // False, with the reason in *reason, when an existing path may not be
  // replaced; true for a regular, writable file and for a name that is free.
  static bool mayReplace(const QString& path, QString* reason);

  // Checks the target, removes stale parts of its folder and makes the part
  // file. False, with the reason in *reason ("the folder 'X' does not
  // exist", "it is a character device, not a regular file", an errno text).
  bool prepare(const QString& path, QString* reason);
  // The part file to write; empty before prepare() and after commit().
  const QString& writePath() const { return writePath_; }
  // The file that commit() replaces: the target with its links resolved.
  const QString& target() const { return target_; }
  // Renames the part onto the target. False, with the reason, when that
  // fails; the part is removed then.
  bool commit(QString* reason);
  void discard();

private:
  QString target_;
  QString writePath_;
  int slot_ = -1; // in PartFiles
};

} // namespace omx::viewer
