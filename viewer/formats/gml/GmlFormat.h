#pragma once

#include "GraphFileFormat.h"

namespace omx::viewer {

// GML, plain or gzip-compressed, through GmlReader. Recognised by content
// when the text starts (after comments and top-level keys such as Creator
// or Version) with "graph [".
class GmlFormat : public GraphFileFormat {
public:
  QString name() const override { return "GML"; }
  QStringList extensions() const override { return {"gml"}; }
  Match match(const QByteArray& head, const QString& path) const override;
  bool read(const QString& path, GraphFileContent* content, QString* error) const override;
};

} // namespace omx::viewer
