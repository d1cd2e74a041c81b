/*
 * Chooses the plug-in folder, then loads the libraries in it and passes the loader's messages on,
 * one entry per line.
 */
#include "PluginFolder.h"

#include <string>

#include <QDir>
#include <QFileInfo>

#include <ormel/PluginLibraryLoader.h>

namespace omx::viewer {

QString PluginFolder::locate(const QString& given, const QString& programFolder,
                             const QString& installRelative) {
  if (!given.isEmpty())
    return given;
  const QDir program(programFolder);
  // A program in /opt/app/bin looks in /opt/app/plugins; the installed location is used only when
  // that is not a folder.
  const QString buildTree = QDir::cleanPath(program.absoluteFilePath("../plugins"));
  if (QFileInfo(buildTree).isDir())
    return buildTree;
  return QDir::cleanPath(program.absoluteFilePath(installRelative));
}

unsigned PluginFolder::load(const QString& folder, QStringList* problems) {
  std::string errors;
  const unsigned loaded = PluginLibraryLoader::loadPlugins(QFile::encodeName(folder).toStdString(), &errors);
  for (const QString& line : QString::fromLocal8Bit(errors.c_str()).split('\n', Qt::SkipEmptyParts))
    problems->append(line);
  return loaded;
}

} // namespace omx::viewer
