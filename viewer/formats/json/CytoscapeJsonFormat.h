/*
 * Plugs the Cytoscape dialect into the common format interface; it keeps no state, and match()
 * relies on the order of the extension list.
 */
#pragma once

#include "GraphFileFormat.h"

namespace omx::viewer {

// Cytoscape's .cyjs, through JsonGraphReader.
class CytoscapeJsonFormat : public GraphFileFormat {
public:
  QString name() const override { return "Cytoscape JSON"; }
  QStringList extensions() const override { return {"cyjs", "json"}; }
  Match match(const QByteArray& head, const QString& path) const override;
  bool read(const QString& path, GraphFileContent* content, QString* error) const override;
};

} // namespace omx::viewer
