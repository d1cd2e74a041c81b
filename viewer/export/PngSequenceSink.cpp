#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "PartFiles.h"
#include "PngFile.h"
#include "TargetFile.h"
#include "VideoSinks.h"

namespace omx::viewer::video {
namespace {

// NAME.png as NAME-0000.png and on, written into a part folder beside them
// and swapped in as a whole at the end: the frames of an earlier sequence of
// that name (NAME- and four or more digits .png) are moved aside, the new
// ones moved in, and only then the old ones removed, so that no old frame
// is left among the new ones and a failure puts the old sequence back.
class PngSequenceSink : public VideoWriter::Sink {
public:
  ~PngSequenceSink() override { PartFiles::forget(slot_); }

  bool open(const QString& path, const QSize&, int, QString* error) override {
    const QFileInfo info(path);
    folder_ = QDir(info.absolutePath());
    stem_ = info.completeBaseName();
    if (!folder_.exists()) {
      *error = QString("Cannot write '%1': the folder '%2' does not exist")
                   .arg(path, QDir::toNativeSeparators(folder_.path()));
      return false;
    }
    QStringList old;
    if (!oldFrames(&old, error))
      return false;
    PartFiles::removeStale(folder_);
    staging_ = std::make_unique<QTemporaryDir>(PartFiles::templateFor(folder_, info.fileName()));
    if (!staging_->isValid()) {
      *error = QString("Cannot write into the folder '%1': %2")
                   .arg(QDir::toNativeSeparators(folder_.path()), staging_->errorString());
      return false;
    }
    slot_ = PartFiles::addFolder(staging_->path(), stem_ + "-");
    return true;
  }

  bool write(const QImage& picture, QString* error) override {
    const QString name = frameName(count_);
    // Recorded before the file is made, so that a signal meanwhile removes it.
    PartFiles::setFrameCount(slot_, count_ + 1);
    QString reason;
    if (!PngFile::write(picture, QDir(staging_->path()).filePath(name), &reason)) {
      *error = QString("Cannot write the frame '%1': %2").arg(folder_.filePath(name), reason);
      return false;
    }
    ++count_;
    return true;
  }

  bool finish(QStringList* written, QString* error) override {
    QStringList old;
    if (!oldFrames(&old, error))
      return false;
    // The swap is done whole: a stopping signal waits for its end.
    const PartFiles::SignalHold hold;
    QTemporaryDir aside(PartFiles::templateFor(folder_, stem_ + "-old.png"));
    if (!aside.isValid()) {
      *error = QString("Cannot write into the folder '%1': %2")
                   .arg(QDir::toNativeSeparators(folder_.path()), aside.errorString());
      return false;
    }
    const QDir staging(staging_->path());
    QStringList movedAside;
    QStringList placed;
    QString reason;
    bool ok = true;
    for (const QString& name : old) {
      if (!move(folder_.filePath(name), QDir(aside.path()).filePath(name), &reason)) {
        *error = QString("Cannot move the old frame '%1' aside: %2").arg(folder_.filePath(name), reason);
        ok = false;
        break;
      }
      movedAside.append(name);
    }
    for (int i = 0; ok && i < count_; ++i) {
      const QString target = folder_.filePath(frameName(i));
      if (!move(staging.filePath(frameName(i)), target, &reason)) {
        *error = QString("Cannot put the frame '%1' in place: %2").arg(target, reason);
        ok = false;
        break;
      }
      placed.append(frameName(i));
    }
    if (!ok) {
      // Back as it was: the new frames into the part folder, which goes,
      // the old ones to their places.
      bool restored = true;
      for (const QString& name : placed)
        restored = move(folder_.filePath(name), staging.filePath(name), &reason) && restored;
      for (const QString& name : movedAside)
        restored = move(QDir(aside.path()).filePath(name), folder_.filePath(name), &reason) && restored;
      if (!restored) {
        aside.setAutoRemove(false);
        *error += QString("; the old frames that could not go back are in '%1'").arg(aside.path());
      }
      return false;
    }
    for (const QString& name : placed)
      written->append(folder_.filePath(name));
    return true;
  }

private:
  QString frameName(int index) const {
    return QString("%1-%2.png").arg(stem_).arg(index, 4, 10, QChar('0'));
  }

  static bool move(const QString& from, const QString& to, QString* reason) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
      return true;
    *reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }

  // The frames of the sequence of that name that the folder holds now,
  // each of which must be a file that may be replaced.
  bool oldFrames(QStringList* names, QString* error) const {
    const QRegularExpression frame("^" + QRegularExpression::escape(stem_) + "-[0-9]{4,}\\.png$");
    const QFileInfoList entries = folder_.entryInfoList(
        {stem_ + "-*.png"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
      if (!frame.match(entry.fileName()).hasMatch())
        continue;
      QString reason;
      if (entry.isSymLink())
        reason = "it is a symbolic link, and a sequence is replaced as a whole";
      else
        TargetFile::mayReplace(entry.filePath(), &reason);
      if (!reason.isEmpty()) {
        *error = QString("Cannot replace the frame '%1': %2").arg(entry.filePath(), reason);
        return false;
      }
      names->append(entry.fileName());
    }
    return true;
  }

  QDir folder_;
  QString stem_;
  std::unique_ptr<QTemporaryDir> staging_; // removes itself and what is left in it
  int slot_ = -1;                          // of the staging folder, in PartFiles
  int count_ = 0;
};

} // namespace

std::unique_ptr<VideoWriter::Sink> makePngSequenceSink() {
  return std::make_unique<PngSequenceSink>();
}

} // namespace omx::viewer::video
