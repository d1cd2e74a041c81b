#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace omx::viewer {

// A folder of sprite sheets, each known by its file's base name
// ("node_wheel_h8" for node_wheel_h8.png), and the viewer's default one: the
// folder that the build tree and an install both put at
// <program folder>/../share/ormel/textures.
class TextureLibrary {
public:
  // Reads the names of the folder's images (PNG, JPEG, BMP, GIF), sorted:
  // every entry named so, also one that cannot be read or is no regular file
  // (checkSheet says why). A folder that does not exist gives an empty library.
  explicit TextureLibrary(const QString& folder);

  // The build tree's folder, <program folder>/../share/ormel/textures, when
  // it exists; else <program folder>/installRelative, existing or not.
  static QString locate(const QString& programFolder, const QString& installRelative);
  // locate() for this program, with the installed folder's place relative to
  // the installed viewer; the folder set with setDefaultFolder() when there is one.
  static QString defaultFolder();
  // For a program whose own folder says nothing of where the textures are
  // (the Python module, run by the interpreter): defaultFolder() returns
  // folder from now on; an empty one goes back to locate().
  static void setDefaultFolder(const QString& folder);

  // The folder as given, made absolute.
  const QString& folder() const { return folder_; }
  const QStringList& names() const { return names_; }
  // The absolute path of the sheet of that name; empty when there is none.
  QString path(const QString& name) const;

  // The texture a user means by text: an image file (relative to the current
  // folder, or absolute), else the name of a sheet of this library. Returns
  // its absolute path; empty, with a message naming the text and listing the
  // known names in *error, when it is neither.
  QString resolve(const QString& text, QString* error) const;

  // What drawing the sheet at path meets, for every place that checks a
  // texture before it takes it: empty error when it can be drawn, else why,
  // as TextureFile says it (naming the sheet by name, the path when name is
  // empty), and the same without the name in problem. Decoded reads the
  // whole image; Declared checks only the size the file declares. frames is
  // what AnimatedTexture cuts a sheet of that size into.
  enum class Depth { Declared, Decoded };
  struct SheetCheck {
    QString error;
    QString problem;
    QSize size;
    int frames = 0;
  };
  static SheetCheck checkSheet(const QString& path, const QString& name, Depth depth);

  // The first frame of a sheet, for showing it, read within TextureFile's
  // limits; null when it cannot be read, with why (naming the path) in *error.
  static QImage firstFrame(const QString& path, QString* error = nullptr);

private:
  QString folder_;
  QStringList names_;
  QStringList files_; // in the order of names_
};

} // namespace omx::viewer
