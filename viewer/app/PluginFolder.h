#pragma once

#include <QString>
#include <QStringList>

namespace omx::viewer {

// The folder of plug-in libraries that the viewer loads at start.
class PluginFolder {
public:
  // The folder given on the command line when there is one; else the build
  // tree's plug-in folder, <program folder>/../plugins, when it exists; else
  // the installed one, <program folder>/installRelative.
  static QString locate(const QString& given, const QString& programFolder,
                        const QString& installRelative);

  // Loads every file of the folder whose name is a library's on this
  // platform (libname.so on Linux); other files (build files, notes,
  // programs) are passed over. Returns how many loaded; each library that did
  // not, or a folder that cannot be read, adds a line naming the file and
  // what is wrong to *problems.
  static unsigned load(const QString& folder, QStringList* problems);
};

} // namespace omx::viewer
