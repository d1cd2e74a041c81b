/*
 * Recognises DOT with a regular expression over the start of the text, falling back on the
 * extension, and leaves the parsing to a DotReader made for each read.
 */
#include "DotFormat.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "DotReader.h"

namespace omx::viewer {

GraphFileFormat::Match DotFormat::match(const QByteArray& head, const QString& path) const {
  // Comments (// ..., /* ... */, # lines) before the graph; keywords in any
  // case; a name, a quoted name or none.
  static const QRegularExpression start(
      "^\\A(?:\\s+|//[^\\n]*\\n|/\\*.*?\\*/|#[^\\n]*\\n)*(?:strict\\s+)?(?:di)?graph\\b\\s*"
      "(?:[A-Za-z_\\x80-\\xff][\\w\\x80-\\xff]*|-?(?:\\.\\d+|\\d+(?:\\.\\d*)?)|\"(?:[^\"\\\\]|\\\\.)*\")?\\s*\\{",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  // The opening "{" must lie within these 4096 bytes; after a longer leading comment, only the
  // extension can identify the file.
  const QString text = QString::fromUtf8(head.left(4096));
  if (start.match(text).hasMatch())
    return Match::Content;
  return extensions().contains(QFileInfo(path).suffix().toLower()) ? Match::Extension : Match::No;
}

bool DotFormat::read(const QString& path, GraphFileContent* content, QString* error) const {
  return DotReader(path).read(content, error);
}

} // namespace omx::viewer
