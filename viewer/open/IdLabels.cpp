/*
 * Turns a file's node ids into display labels when they read as names. make() gives up early if
 * the ids are absent or the graph has labels of its own, then passes each remaining id through
 * isName().
 */
#include "IdLabels.h"

#include <QRegularExpression>

#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/StringProperty.h>

namespace omx::viewer {
namespace {

bool hasNodeLabels(const Graph* graph) {
  const auto* labels = dynamic_cast<const StringProperty*>(graph->getProperty(GlGraphInputData::LABEL_PROPERTY));
  if (!labels)
    return false;
  std::unique_ptr<Iterator<node>> nodes(graph->getNodeIterator());
  while (nodes->hasNext())
    if (!labels->getNodeValue(nodes->next()).empty())
      return true;
  return false;
}

} // namespace

bool IdLabels::isName(const QString& id) {
  // Whole numbers, and GraphML's "n0" with yEd's nested "n1::n0".
  static const QRegularExpression ordinal(QStringLiteral("\\A(?:[-+]?\\d+|n\\d+(?:::n\\d+)*)\\z"));
  // Trimmed first, so " 12 " is still a number; "n1::n0" is refused, "n1a" is a name.
  return !id.trimmed().isEmpty() && !ordinal.match(id.trimmed()).hasMatch();
}

std::unique_ptr<StringProperty> IdLabels::make(const Graph* graph, const GraphMLSchema& schema) {
  // Ids of their place ("0", "1", ... or "n0", "n1", ...) are kept as none.
  if (!graph || schema.nodeIds.empty() || hasNodeLabels(graph))
    return nullptr;
  std::unique_ptr<StringProperty> labels;
  std::unique_ptr<Iterator<node>> nodes(graph->getNodeIterator());
  while (nodes->hasNext()) {
    const node n = nodes->next();
    // The bounds come first: a node numbered past those the file gave has no id to look up.
    if (n.id >= schema.nodes || n.id >= schema.nodeIds.size() || !isName(schema.nodeIds[n.id]))
      continue;
    // Made at the first name, so that none found returns null.
    if (!labels)
      labels = std::make_unique<StringProperty>(nullptr);
    labels->setNodeValue(n, schema.nodeIds[n.id].toStdString());
  }
  return labels;
}

} // namespace omx::viewer
