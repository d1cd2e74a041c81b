#include "GraphMLNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "TextureLibrary.h"

namespace omx::viewer {

QString GraphMLNames::resolveTextureName(const QString& name, const QString& graphPath) {
  if (name.isEmpty())
    return QString();
  const QLatin1String library(LIBRARY_TEXTURE_PREFIX);
  // The default folder is found from the program's place, which only an
  // application object knows; without one the name is a file's.
  if (name.startsWith(library) && QCoreApplication::instance())
    return QDir::cleanPath(TextureLibrary::defaultFolder() + '/' + name.mid(library.size()));
  // Only resources the program holds are resources; Qt would take any name
  // starting with ':' for one.
  if (name.startsWith(QLatin1String(":/")) && QFileInfo::exists(name))
    return name;
  if (name.startsWith('/'))
    return QDir::cleanPath(name);
  return QDir::cleanPath(QFileInfo(graphPath).absolutePath() + '/' + name);
}

} // namespace omx::viewer
