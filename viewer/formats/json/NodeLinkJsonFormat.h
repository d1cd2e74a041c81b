/*
 * Plugs the node-link dialect into the common format interface; it keeps no state, so one const
 * object can serve any number of reads.
 */
#pragma once

#include "GraphFileFormat.h"

namespace omx::viewer {

// NetworkX's and d3's node-link JSON, through JsonGraphReader.
class NodeLinkJsonFormat : public GraphFileFormat {
public:
  QString name() const override { return "Node-link JSON"; }
  QStringList extensions() const override { return {"json"}; }
  Match match(const QByteArray& head, const QString& path) const override;
  bool read(const QString& path, GraphFileContent* content, QString* error) const override;
};

} // namespace omx::viewer
