#pragma once

#include "GraphFileFormat.h"

namespace omx::viewer {

// DOT, plain or gzip-compressed, through DotReader. Recognised by content
// when the text starts (after comments) with "graph", "digraph", "strict
// graph" or "strict digraph", a name or not, then "{".
class DotFormat : public GraphFileFormat {
public:
  QString name() const override { return "DOT"; }
  QStringList extensions() const override { return {"gv", "dot"}; }
  Match match(const QByteArray& head, const QString& path) const override;
  bool read(const QString& path, GraphFileContent* content, QString* error) const override;
};

} // namespace omx::viewer
