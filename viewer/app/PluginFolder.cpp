/*
 * Chooses one folder of plug-ins and loads the libraries in it in name order. A library that fails
 * adds its message to the problems and the loop goes on to the next.
 */
#include "PluginFolder.h"

#include <string>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <ormel/PluginLibraryLoader.h>

namespace omx::viewer {

QString PluginFolder::locate(const QString& given, const QString& programFolder,
                             const QString& installRelative) {
  // Returned unchecked; load() reports it if it is no readable directory.
  if (!given.isEmpty())
    return given;
  const QDir program(programFolder);
  // For a program in /a/bin this gives /a/plugins.
  const QString buildTree = QDir::cleanPath(program.absoluteFilePath("../plugins"));
  if (QFileInfo(buildTree).isDir())
    return buildTree;
  return QDir::cleanPath(program.absoluteFilePath(installRelative));
}

unsigned PluginFolder::load(const QString& folder, QStringList* problems) {
  const QDir dir(folder);
  const QFileInfo info(folder);
  if (!info.isDir() || !info.isReadable()) {
    problems->append(folder + ": not a readable directory");
    return 0;
  }
  unsigned loaded = 0;
  // Files and links to files, hidden ones (editor backups) left out.
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
    if (!QLibrary::isLibrary(name))
      continue;
    std::string error;
    const std::string path = QFile::encodeName(dir.filePath(name)).toStdString();
    if (PluginLibraryLoader::loadPluginLibrary(path, &error))
      ++loaded;
    // Tested apart from the result, so a message is kept whatever loadPluginLibrary() returned.
    if (!error.empty())
      problems->append(QString::fromLocal8Bit(error.c_str()));
  }
  return loaded;
}

} // namespace omx::viewer
