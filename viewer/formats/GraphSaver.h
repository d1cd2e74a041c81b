#pragma once

#include <QString>
#include <QStringList>

#include "GraphMLSchema.h"

namespace omx {
class Graph;
}

namespace omx::viewer {

// The formats a graph is saved in, GraphML first (the default), and the one
// save that File > Save, File > Save As and --save go through.
class GraphSaver {
public:
  enum class Format { GraphML, Gexf };

  // The format a file name asks for: GEXF for a ".gexf" name, else GraphML.
  static Format formatOf(const QString& path);
  // Save As's filters, GraphML's first, and the format of one of them
  // (GraphML for any other).
  static QString saveDialogFilter();
  static Format formatOfFilter(const QString& filter);
  static QString suffixOf(Format format) { return format == Format::Gexf ? "gexf" : "graphml"; }

  // Writes graph (borrowed), with what the reader kept of its file (schema,
  // borrowed, may be null), to path in the format its name asks for; false
  // with "Cannot save to 'FILE': reason" in *error. A failed save leaves
  // any file of that name as it was. *notes (when not null) gets what the
  // format has no place for.
  static bool save(const Graph* graph, const GraphMLSchema* schema, const QString& path, QString* error,
                   QStringList* notes = nullptr);
};

} // namespace omx::viewer
