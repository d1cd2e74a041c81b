/*
 * Declares the format that claims files by their graphml root element or, failing that, by
 * extension.
 */
#pragma once

#include "GraphFileFormat.h"

namespace omx::viewer {

// GraphML, plain or gzip-compressed, through GraphMLReader.
class GraphMLFormat : public GraphFileFormat {
public:
  QString name() const override { return "GraphML"; }
  // Names such as "gz" and "xml" give only an Extension match, which sure content overrides.
  QStringList extensions() const override { return {"graphml", "graphmlz", "gz", "xml"}; }
  Match match(const QByteArray& head, const QString& path) const override;
  bool read(const QString& path, GraphFileContent* content, QString* error) const override;
};

} // namespace omx::viewer
