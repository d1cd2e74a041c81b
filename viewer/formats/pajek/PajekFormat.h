#pragma once

#include "GraphFileFormat.h"

namespace omx::viewer {

// Pajek .net, plain or gzip-compressed, through PajekReader. Recognised by
// content when the first line that is no comment starts with *Network or
// *Vertices (in any case).
class PajekFormat : public GraphFileFormat {
public:
  QString name() const override { return "Pajek"; }
  QStringList extensions() const override { return {"net", "paj"}; }
  Match match(const QByteArray& head, const QString& path) const override;
  bool read(const QString& path, GraphFileContent* content, QString* error) const override;
};

} // namespace omx::viewer
