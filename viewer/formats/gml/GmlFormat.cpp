/*
 * Recognises GML by tokenizing the start of the text, with the path's suffix as the fallback, and
 * leaves the reading to a GmlReader made for the path.
 */
#include "GmlFormat.h"

#include <QFileInfo>

#include "GmlReader.h"
#include "GmlTokenizer.h"

namespace omx::viewer {

GraphFileFormat::Match GmlFormat::match(const QByteArray& head, const QString& path) const {
  using gml::Tokenizer;
  Tokenizer tokens(head, head.size());
  // A few scalar keys may come first (Creator "...", Version 1).
  for (int pairs = 0; pairs < 16; ++pairs) {
    const Tokenizer::Token key = tokens.next();
    if (key.kind != Tokenizer::Kind::Key)
      break;
    const Tokenizer::Token value = tokens.next();
    // Creator "x" Version 1 graph [ matches here on the third pass; at most 15 scalar pairs can
    // come before graph.
    if (value.kind == Tokenizer::Kind::Open && key.bytes == "graph")
      return Match::Content;
    if (value.kind != Tokenizer::Kind::Integer && value.kind != Tokenizer::Kind::Real &&
        value.kind != Tokenizer::Kind::String)
      break;
  }
  return extensions().contains(QFileInfo(path).suffix().toLower()) ? Match::Extension : Match::No;
}

bool GmlFormat::read(const QString& path, GraphFileContent* content, QString* error) const {
  return GmlReader(path).read(content, error);
}

} // namespace omx::viewer
