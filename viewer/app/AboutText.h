#pragma once

#include <QString>
#include <QStringList>

namespace omx::viewer {

// What Help > About says: the viewer's and Qt's versions, the plug-in
// folders, and every registered plug-in with the library it came from.
class AboutText {
public:
  // Rich text, for a message box.
  static QString html(const QStringList& pluginFolders, const QString& renderer = QString());
};

} // namespace omx::viewer
