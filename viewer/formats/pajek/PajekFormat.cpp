/*
 * Recognises Pajek files from their first lines or their extension, and passes the reading on to
 * PajekReader.
 */
#include "PajekFormat.h"

#include <QFileInfo>

#include "PajekReader.h"

namespace omx::viewer {

GraphFileFormat::Match PajekFormat::match(const QByteArray& head, const QString& path) const {
  int start = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (start < head.size()) {
    int end = head.indexOf('\n', start);
    if (end < 0)
      end = head.size();
    const QByteArray line = head.mid(start, end - start).trimmed().toLower();
    start = end + 1;
    if (line.isEmpty() || line.startsWith('%'))
      continue;
    if (line.startsWith("*vertices") || line.startsWith("*network"))
      return Match::Content;
    // Only the first line that is neither blank nor a comment is judged; a section further down
    // does not count, and the extension decides instead.
    break;
  }
  return extensions().contains(QFileInfo(path).suffix().toLower()) ? Match::Extension : Match::No;
}

bool PajekFormat::read(const QString& path, GraphFileContent* content, QString* error) const {
  return PajekReader(path).read(content, error);
}

} // namespace omx::viewer
