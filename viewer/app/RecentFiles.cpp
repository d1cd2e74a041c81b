/*
 * Keeps the list of files and the last folder in QSettings. Each call opens the settings afresh
 * and holds no copy, so two objects on the same settings file see each other's changes.
 */
#include "RecentFiles.h"

#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace omx::viewer {
namespace {

const QString FilesKey = QStringLiteral("recentFiles/files");
const QString FolderKey = QStringLiteral("recentFiles/lastFolder");

std::unique_ptr<QSettings> openSettings(const QString& file) {
  if (file.isEmpty())
    return std::make_unique<QSettings>();
  return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

} // namespace

RecentFiles::RecentFiles(const QString& settingsFile) : settingsFile_(settingsFile) {}

QStringList RecentFiles::files() const {
  return openSettings(settingsFile_)->value(FilesKey).toStringList();
}

void RecentFiles::add(const QString& path) {
  const QFileInfo info(path);
  const QString absolute = info.absoluteFilePath();
  QStringList list = files();
  // Removing before prepending moves a reopened file to the front without a duplicate. A ninth
  // file pushes out the one at the end.
  list.removeAll(absolute);
  list.prepend(absolute);
  while (list.size() > MaximumCount)
    list.removeLast();
  const std::unique_ptr<QSettings> settings = openSettings(settingsFile_);
  settings->setValue(FilesKey, list);
  settings->setValue(FolderKey, info.absolutePath());
}

void RecentFiles::remove(const QString& path) {
  QStringList list = files();
  // Made absolute as in add(), since entries are compared as text. Nothing is written when the
  // path was not listed.
  if (list.removeAll(QFileInfo(path).absoluteFilePath()) > 0)
    openSettings(settingsFile_)->setValue(FilesKey, list);
}

QString RecentFiles::lastFolder() const {
  return openSettings(settingsFile_)->value(FolderKey).toString();
}

void RecentFiles::setLastFolder(const QString& folder) {
  const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  openSettings(settingsFile_)->setValue(FolderKey, absolute);
}

} // namespace omx::viewer
