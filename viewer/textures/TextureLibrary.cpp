#include "TextureLibrary.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <ormel/AnimatedTexture.h>
#include <ormel/TextureFile.h>

namespace omx::viewer {
namespace {

const QStringList ImagePatterns = {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.gif"};

QString& chosenDefaultFolder() {
  static QString folder;
  return folder;
}

} // namespace

TextureLibrary::TextureLibrary(const QString& folder)
    : folder_(QDir::cleanPath(QDir(folder).absolutePath())) {
  const QDir dir(folder_);
  // Sorted by name, then by suffix: the first of two files with one base name wins.
  // Whatever bears a sheet's name is listed, readable or not, a folder or a
  // named pipe too, so that taking it says what is wrong with it rather than
  // that there is no such sheet.
  const QFileInfoList files = dir.entryInfoList(
      ImagePatterns, QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& file : files) {
    const QString name = file.completeBaseName();
    if (names_.contains(name))
      continue;
    names_.append(name);
    files_.append(file.absoluteFilePath());
  }
}

QString TextureLibrary::locate(const QString& programFolder, const QString& installRelative) {
  const QDir program(programFolder);
  const QString buildTree = QDir::cleanPath(program.absoluteFilePath("../share/ormel/textures"));
  if (QFileInfo(buildTree).isDir())
    return buildTree;
  return QDir::cleanPath(program.absoluteFilePath(installRelative));
}

QString TextureLibrary::defaultFolder() {
  if (!chosenDefaultFolder().isEmpty())
    return chosenDefaultFolder();
  return locate(QCoreApplication::applicationDirPath(), ORMEL_VIEWER_INSTALLED_TEXTURES);
}

void TextureLibrary::setDefaultFolder(const QString& folder) {
  chosenDefaultFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString TextureLibrary::path(const QString& name) const {
  const int index = names_.indexOf(name);
  return index < 0 ? QString() : files_.at(index);
}

QString TextureLibrary::resolve(const QString& text, QString* error) const {
  const QFileInfo file(text);
  // Whatever the path names (a named pipe or a device too) is taken for the
  // file meant, and refused unless it is a texture that can be drawn.
  const bool there = !text.isEmpty() && (file.exists() || !TextureFile::missing(text));
  if (there && (!file.isDir() || path(text).isEmpty())) {
    const SheetCheck sheet = checkSheet(file.absoluteFilePath(), QString(), Depth::Declared);
    if (!sheet.problem.isEmpty()) {
      if (error)
        *error = QString("'%1' %2").arg(text, sheet.problem);
      return QString();
    }
    return QDir::cleanPath(file.absoluteFilePath());
  }
  QString found = path(text);
  // A sheet's file name ("node_wheel_h8.png") means that sheet too.
  for (const QString& sheet : files_)
    if (found.isEmpty() && !text.contains('/') && QFileInfo(sheet).fileName() == text)
      found = sheet;
  if (!found.isEmpty()) {
    const SheetCheck sheet = checkSheet(found, QString(), Depth::Declared);
    if (sheet.problem.isEmpty())
      return found;
    if (error)
      *error = QString("'%1' %2").arg(text, sheet.problem);
    return QString();
  }
  if (error) {
    if (names_.isEmpty())
      *error = QString("'%1' is no file, and the texture folder %2 holds no texture")
                   .arg(text, folder_);
    else
      *error = QString("'%1' is no file, nor a texture of %2; known names: %3")
                   .arg(text, folder_, names_.join(", "));
  }
  return QString();
}

TextureLibrary::SheetCheck TextureLibrary::checkSheet(const QString& path, const QString& name,
                                                     Depth depth) {
  SheetCheck check;
  TextureFile file(path, name);
  if (depth == Depth::Decoded) {
    const QImage image = file.read();
    if (!image.isNull())
      check.size = image.size();
  } else if (file.inspect()) {
    check.size = file.size();
  }
  check.error = file.error();
  check.problem = file.problem();
  check.frames = AnimatedTexture::frameCountFor(check.size);
  return check;
}

QImage TextureLibrary::firstFrame(const QString& path, QString* error) {
  TextureFile file(path);
  QImage sheet = file.read();
  if (sheet.isNull()) {
    if (error)
      *error = QString("'%1' %2").arg(path, file.problem());
    return QImage();
  }
  const AnimatedTexture texture(std::move(sheet));
  if (texture.frameCount() < 1) {
    if (error)
      *error = QString("'%1' cannot be cut into frames: not enough memory").arg(path);
    return QImage();
  }
  return texture.frame(0);
}

} // namespace omx::viewer
