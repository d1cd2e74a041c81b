// The schema of a read: ids, and the keys of every column, for the writer.
#include "GraphMLParser.h"

#include <algorithm>

namespace omx::viewer::graphml {
namespace {

// Whether element i's id is prefix + i for every i: such ids are not kept.
template <typename Records>
bool idsAreOrdinal(const Records& records, const QString& prefix) {
  QString expected;
  for (std::size_t i = 0; i < records.size(); ++i) {
    expected = prefix + QString::number(i);
    if (records[i].id != expected)
      return false;
  }
  return true;
}

bool isDrawingRole(Role role) {
  switch (role) {
  case Role::X:
  case Role::Y:
  case Role::Z:
  case Role::Size:
  case Role::Width:
  case Role::Height:
  case Role::Depth:
  case Role::Red:
  case Role::Green:
  case Role::Blue: return true;
  default: return false;
  }
}

} // namespace

// The outermost graph's values, and the defaults of keys for the graph that
// it gave no value.
void Parser::takeGraphValues(GraphMLSchema* schema) const {
  for (const auto& [k, text] : graphData_) {
    const Key& key = keys_[static_cast<std::size_t>(k)];
    schema->setGraphValue(key.name, typeName(key.type), text);
    if (key.hasDefault) {
      GraphMLSchema::GraphValue* value = schema->graphValue(key.name);
      value->hasDefault = true;
      value->defaultText = key.defaultText;
    }
  }
  for (const Key& key : keys_) {
    if (key.forText != QLatin1String("graph") || key.name.isEmpty() || !key.hasDefault ||
        schema->graphValue(key.name))
      continue;
    GraphMLSchema::GraphValue value;
    value.name = key.name;
    value.type = typeName(key.type);
    value.hasValue = false;
    value.hasDefault = true;
    value.defaultText = key.defaultText;
    schema->graphValues.push_back(std::move(value));
  }
}

void Parser::takeSchema(GraphMLSchema* schema) {
  *schema = GraphMLSchema();
  schema->nodes = static_cast<unsigned>(nodes_.size());
  schema->edges = static_cast<unsigned>(edges_.size());
  if (idsAreOrdinal(nodes_, QString())) {
    schema->nodePrefix = QString();
  } else if (!idsAreOrdinal(nodes_, "n")) {
    schema->nodeIds.reserve(nodes_.size());
    for (const NodeRecord& record : nodes_)
      schema->nodeIds.push_back(record.id);
  }
  if (std::all_of(edges_.begin(), edges_.end(), [](const EdgeRecord& r) { return r.id.isEmpty(); })) {
    schema->edgeIdsGiven = edges_.empty();
  } else if (!idsAreOrdinal(edges_, "e")) {
    schema->edgeIds.reserve(edges_.size());
    for (const EdgeRecord& record : edges_)
      schema->edgeIds.push_back(record.id);
  }

  if (!graphs_.empty() && graphs_.front().directionGiven)
    schema->direction = graphs_.front().directed ? GraphMLSchema::Direction::Directed
                                                 : GraphMLSchema::Direction::Undirected;
  takeGraphValues(schema);

  // Each declared key with a name goes to the column of its name on each
  // domain it was used for; where[domain][key] is its column and variant.
  std::vector<std::pair<int, int>> where[2];
  where[0].assign(keys_.size(), {-1, -1});
  where[1].assign(keys_.size(), {-1, -1});
  QHash<QString, int> columnOf[2]; // by name, and "\n" before drawing keys' names
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    const Key& key = keys_[k];
    if (key.synthetic || key.role == Role::Ignored || key.name.isEmpty())
      continue;
    for (int domain = 0; domain < 2; ++domain) {
      if (!((key.domain | key.usedElsewhere) & (domain == 0 ? ForNodes : ForEdges)))
        continue;
      const QString columnKey = isDrawingRole(key.role) ? '\n' + key.name : key.name;
      auto found = columnOf[domain].find(columnKey);
      if (found == columnOf[domain].end()) {
        GraphMLSchema::Column column;
        column.name = key.name;
        column.forNodes = domain == 0;
        column.drawing = isDrawingRole(key.role);
        found = columnOf[domain].insert(columnKey, static_cast<int>(schema->columns.size()));
        schema->columns.push_back(std::move(column));
      }
      GraphMLSchema::Column& column = schema->columns[static_cast<std::size_t>(found.value())];
      if (column.variants.size() >= GraphMLSchema::Absent)
        continue;
      where[domain][k] = {found.value(), static_cast<int>(column.variants.size())};
      column.variants.push_back({typeName(key.type), key.hasDefault, key.defaultText});
    }
  }

  // Which variant gave each element its value: the last datum of the
  // column, else the last key of the column with a default. A column keeps
  // a list of them only where they are not all the first variant.
  const auto fill = [&](int domain, std::size_t count, const auto& records) {
    const std::size_t columns = schema->columns.size();
    std::vector<std::uint16_t> fallback(columns, GraphMLSchema::Absent);
    std::vector<double> fallbackValue(columns, 0.0);
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      const auto [c, variant] = where[domain][k];
      if (c >= 0 && keys_[k].hasDefault) {
        fallback[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(variant);
        fallbackValue[static_cast<std::size_t>(c)] = keys_[k].defaultNumber;
      }
    }
    std::vector<std::size_t> given(columns, 0);
    std::vector<std::size_t> lastElement(columns, SIZE_MAX);
    std::vector<char> otherVariant(columns, 0);
    for (std::size_t i = 0; i < count; ++i) {
      for (const Datum& datum : records[i].data) {
        const auto [c, variant] = where[domain][static_cast<std::size_t>(datum.key)];
        if (c < 0)
          continue;
        const auto column = static_cast<std::size_t>(c);
        if (lastElement[column] != i) {
          lastElement[column] = i;
          ++given[column];
        }
        otherVariant[column] = otherVariant[column] || variant != 0;
      }
    }
    for (std::size_t c = 0; c < columns; ++c) {
      GraphMLSchema::Column& column = schema->columns[c];
      if (column.forNodes != (domain == 0))
        continue;
      if (otherVariant[c] || (given[c] < count && fallback[c] != 0))
        column.variantOf.assign(count, fallback[c]);
      if (column.drawing)
        column.values.assign(count, fallbackValue[c]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      for (const Datum& datum : records[i].data) {
        const auto [c, variant] = where[domain][static_cast<std::size_t>(datum.key)];
        if (c < 0)
          continue;
        GraphMLSchema::Column& column = schema->columns[static_cast<std::size_t>(c)];
        if (!column.variantOf.empty())
          column.variantOf[i] = static_cast<std::uint16_t>(variant);
        if (column.drawing)
          column.values[i] = datum.number;
      }
    }
  };
  fill(0, nodes_.size(), nodes_);
  fill(1, edges_.size(), edges_);
}

} // namespace omx::viewer::graphml
