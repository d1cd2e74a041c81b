#pragma once

#include <QString>
#include <QStringList>

namespace omx::viewer {

// The graph files opened last, newest first, and the folder the user last
// chose a file in, kept in settings (QSettings) from one run to the next.
class RecentFiles {
public:
  static constexpr int MaximumCount = 8;

  // Kept in the INI file settingsFile; when it is empty, in the
  // application's own settings (organisation and application name).
  explicit RecentFiles(const QString& settingsFile = QString());

  // Absolute paths, newest first; empty when none was opened yet.
  QStringList files() const;
  // Puts the file first (as an absolute path), drops it from further down
  // and the oldest beyond MaximumCount, and makes its folder the last one.
  void add(const QString& path);
  void remove(const QString& path);

  // Empty when no file was chosen yet.
  QString lastFolder() const;
  void setLastFolder(const QString& folder);

private:
  QString settingsFile_;
};

} // namespace omx::viewer
