#pragma once

#include "GraphFileFormat.h"

namespace omx::viewer {

// GEXF 1.1 to 1.3, plain or gzip-compressed, through GexfReader.
class GexfFormat : public GraphFileFormat {
public:
  QString name() const override { return "GEXF"; }
  QStringList extensions() const override { return {"gexf"}; }
  Match match(const QByteArray& head, const QString& path) const override;
  bool read(const QString& path, GraphFileContent* content, QString* error) const override;
};

} // namespace omx::viewer
