/*
 * Claims a file as a table of edges from its first bytes or, failing that, from its suffix in
 * lower case, and reads it through a TableImport given only the edge file. Content is tried first,
 * so the suffix matters just for a head that does not read as a table.
 */
#include "EdgeTableFormat.h"

#include <QFileInfo>

#include "DelimitedTable.h"
#include "TableImport.h"

namespace omx::viewer {
namespace {

// Whether head is text that reads as a table: no NUL, no other format's
// marks at the start of a line, every sampled record of the same width.
bool looksLikeTable(const QByteArray& head) {
  if (head.contains('\0'))
    return false;
  const TableDialect dialect = DelimitedTable::detect(head);
  // Cut after the last line end, since head may stop in the middle of a record. A head without any
  // line end leaves no record and so is not taken by its content.
  const QList<QByteArray> lines = head.left(head.lastIndexOf('\n') + 1).split('\n');
  int records = 0;
  for (QByteArray line : lines) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#'))
      continue;
    const char first = line.at(0);
    if (first == '<' || first == '{' || first == '[' || first == '*' || first == '%')
      return false;
    if (dialect.kind != TableDialect::Kind::Delimited) {
      if (line.contains('[') || line.contains('{') || line.contains("->") || line.contains("--") ||
          line.contains('=') || line.contains(';'))
        return false;
      // simplified() makes each run of blanks one space: "a   b  3" has two spaces, so three
      // fields.
      const int fields = line.simplified().count(' ') + 1;
      if (fields < (dialect.kind == TableDialect::Kind::Lgl ? 1 : 2) || fields > 3)
        return false;
    } else if (line.contains("->") || line.contains("--") || line.endsWith('{') || line.endsWith('[')) {
      return false;
    }
    if (++records >= 50)
      break;
  }
  return records > 0;
}

} // namespace

GraphFileFormat::Match EdgeTableFormat::match(const QByteArray& head, const QString& path) const {
  if (looksLikeTable(head))
    return Match::Content;
  return extensions().contains(QFileInfo(path).suffix().toLower()) ? Match::Extension : Match::No;
}

bool EdgeTableFormat::read(const QString& path, GraphFileContent* content, QString* error) const {
  TableImport import;
  import.edgeFile = path;
  return import.read(content, error);
}

} // namespace omx::viewer
