#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QString>

namespace omx::viewer {

// What a GraphML file said beyond the graph's properties, kept by
// GraphMLReader for GraphMLWriter so that a save keeps it: the element ids,
// and per property name and domain the keys that gave its values (their
// GraphML type and default, and which element had a value under which key).
// Indexed by element id of the graph the reader built; elements added later
// have no entry.
struct GraphMLSchema {
  // One <key> declaration of a column.
  struct Variant {
    QString type; // "int", "long", "float", "double", "boolean" or "string"
    bool hasDefault = false;
    QString defaultText;
  };
  static constexpr std::uint16_t Absent = 0xFFFF;
  // The keys of one name on one domain, in the order the file declared them.
  struct Column {
    QString name;
    bool forNodes = true;
    std::vector<Variant> variants;
    // Per element id: the variant its value was read under, Absent when the
    // file gave it none (and no default). Empty when every element has a
    // value under the first variant.
    std::vector<std::uint16_t> variantOf;
    // For keys whose values make no property of their name (x, y, width,
    // r, ...: drawing data), their values by element id, kept to be written
    // as they were read; empty for the others, whose values the property of
    // that name holds.
    bool drawing = false;
    std::vector<double> values;

    std::uint16_t variant(unsigned id) const {
      return id < variantOf.size() ? variantOf[id] : variantOf.empty() ? 0 : Absent;
    }
  };

  // How many nodes and edges the reader built; those added later are the
  // ones the schema knows nothing of.
  unsigned nodes = 0;
  unsigned edges = 0;
  // Node and edge ids by element id; an empty one: the file gave none.
  // Empty when the ids are those of their place: node i's nodePrefix + i
  // ("n0", "n1", ... or NetworkX's "0", "1", ...), edge i's "e" + i, or
  // none for any edge (edgeIdsGiven false); ids are not kept twice.
  std::vector<QString> nodeIds;
  std::vector<QString> edgeIds;
  QString nodePrefix = "n";
  bool edgeIdsGiven = true;
  std::vector<Column> columns;

  // One value of the graph itself (a GraphML key for="graph", GML's graph
  // keys, node-link JSON's "graph", DOT's graph attributes, ...): its name,
  // its type in GraphML's terms, and its text as GraphML writes it. A
  // nested value (a GML list, a JSON object) is its text in the notation
  // of the file it came from, as a string. A GraphML key for the graph may
  // give only a default.
  struct GraphValue {
    QString name;
    QString type = "string";
    bool hasValue = true;
    QString text;
    bool hasDefault = false;
    QString defaultText;
  };
  // In the order the file gave them; a name once.
  std::vector<GraphValue> graphValues;
  // Sets the value of that name, in place of an earlier one.
  void setGraphValue(const QString& name, const QString& type, const QString& text) {
    for (GraphValue& value : graphValues)
      if (value.name == name) {
        value.type = type;
        value.hasValue = true;
        value.text = text;
        return;
      }
    GraphValue value;
    value.name = name;
    value.type = type;
    value.text = text;
    graphValues.push_back(std::move(value));
  }
  // The value of that name; null when there is none.
  const GraphValue* graphValue(const QString& name) const {
    for (const GraphValue& value : graphValues)
      if (value.name == name)
        return &value;
    return nullptr;
  }
  GraphValue* graphValue(const QString& name) {
    return const_cast<GraphValue*>(static_cast<const GraphMLSchema*>(this)->graphValue(name));
  }

  // The graph's name for a window title: its value "name", else "title",
  // else "label", a line of text; empty when it has none.
  QString graphName() const {
    for (const char* key : {"name", "title", "label"}) {
      const GraphValue* value = graphValue(key);
      if (value && value->hasValue && !value->text.trimmed().isEmpty())
        return value->text.simplified();
    }
    return QString();
  }

  // Whether the file said its edges are directed, also when it has none:
  // Unknown when it said nothing, and then the edges' arrowheads decide.
  enum class Direction : std::uint8_t { Unknown, Directed, Undirected };
  Direction direction = Direction::Unknown;
  // What a file of another format said that GraphML has no place for, as
  // name and text (GEXF's "gexf:timeformat", the GEXF type of an
  // attribute), for that format's writer; empty for a GraphML file.
  std::vector<std::pair<QString, QString>> formatValues;
};

} // namespace omx::viewer
