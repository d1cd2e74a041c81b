/*
 * Saves a graph as GEXF or GraphML, with the path's suffix alone deciding: save asks formatOf,
 * then passes the graph and schema to that format's writer and takes the error text from it. A
 * filter picked in the dialog does not reach save, so the caller has to put its suffix in the
 * path.
 */
#include "GraphSaver.h"

#include <QFileInfo>

#include "GexfWriter.h"
#include "GraphMLWriter.h"

namespace omx::viewer {
namespace {

const char* const GraphMLFilter = "GraphML files (*.graphml)";
const char* const GexfFilter = "GEXF files (*.gexf)";

} // namespace

GraphSaver::Format GraphSaver::formatOf(const QString& path) {
  // Only the last suffix counts, in any case: "a.GEXF" is GEXF, "a.gexf.gz" GraphML.
  return QFileInfo(path).suffix().compare("gexf", Qt::CaseInsensitive) == 0 ? Format::Gexf : Format::GraphML;
}

QString GraphSaver::saveDialogFilter() {
  return QString("%1;;%2").arg(GraphMLFilter, GexfFilter);
}

GraphSaver::Format GraphSaver::formatOfFilter(const QString& filter) {
  return filter == GexfFilter ? Format::Gexf : Format::GraphML;
}

bool GraphSaver::save(const Graph* graph, const GraphMLSchema* schema, const QString& path, QString* error,
                      QStringList* notes) {
  if (formatOf(path) == Format::Gexf) {
    GexfWriter writer(graph, schema);
    if (writer.write(path)) {
      if (notes)
        for (const QString& note : writer.notes())
          *notes << QString("%1: %2").arg(path, note);
      return true;
    }
    *error = writer.error();
    return false;
  }
  GraphMLWriter writer(graph, schema);
  if (writer.write(path))
    return true;
  *error = writer.error();
  return false;
}

} // namespace omx::viewer
