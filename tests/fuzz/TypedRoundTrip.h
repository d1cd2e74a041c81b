#pragma once

// The round trip that the table and JSON fuzz targets check: a graph that
// a reader accepted, saved as GraphML and read back by the GraphML reader,
// must be the same graph: the same node ids, edges, properties and values
// (of the viewer's drawing, those the first read made), or the save must
// refuse with a reason.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QBuffer>

#include <ormel/Graph.h>

#include "GraphDifference.h"
#include "GraphFileFormat.h"
#include "GraphMLReader.h"
#include "GraphMLWriter.h"

namespace omx::test {

inline QString nodeIdOf(const viewer::GraphMLSchema& schema, unsigned i) {
  return schema.nodeIds.empty() ? schema.nodePrefix + QString::number(i) : schema.nodeIds[i];
}

inline void checkRoundTrip(const viewer::GraphFileContent& content, const char* name) {
  QByteArray saved;
  QBuffer out(&saved);
  out.open(QIODevice::WriteOnly);
  viewer::GraphMLWriter writer(content.graph.get(), &content.schema);
  if (!writer.write(&out, QString("fuzz/%1.graphml").arg(name))) {
    if (writer.error().isEmpty() || writer.error().contains("Unknown error")) {
      std::fprintf(stderr, "the writer refused without a reason: %s\n", qPrintable(writer.error()));
      std::abort();
    }
    return;
  }
  out.close();
  viewer::GraphMLReader reader(QString("fuzz/%1.graphml").arg(name));
  reader.setTextureCheck(false);
  QBuffer in(&saved);
  in.open(QIODevice::ReadOnly);
  std::unique_ptr<Graph> again = reader.read(&in);
  if (!again) {
    std::fprintf(stderr, "the saved graph does not read back: %s\n--- saved:\n%s\n", qPrintable(reader.error()),
                 saved.constData());
    std::abort();
  }
  // The GraphML reader gives every graph the drawing properties; those the
  // first read did not make are not compared.
  for (const std::string& property : detail::all(again->getPropertyNames()))
    if (!content.graph->existProperty(property))
      again->delLocalProperty(property);
  std::string difference = graphDifference(*content.graph, *again);
  for (unsigned i = 0; difference.empty() && i < content.graph->numberOfNodes(); ++i)
    if (nodeIdOf(content.schema, i) != nodeIdOf(reader.schema(), i))
      difference = "node " + std::to_string(i) + " is '" + nodeIdOf(content.schema, i).toStdString() +
                   "', read back as '" + nodeIdOf(reader.schema(), i).toStdString() + "'";
  if (!difference.empty()) {
    std::fprintf(stderr, "the saved graph reads back otherwise: %s\n--- saved:\n%s\n", difference.c_str(),
                 saved.constData());
    std::abort();
  }
}

} // namespace omx::test
