#include "TableImport.h"

#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "EdgeTableFormat.h"
#include "GraphFiles.h"
#include "PythonDict.h"

namespace omx::viewer {
namespace {

using Role = TableColumnUse::Role;
using Type = TypedGraphBuilder::Type;

// How many rows ahead the ids are announced to the table of ids: enough
// for their lookups in a table larger than the caches to overlap.
constexpr std::size_t LookAhead = 16;

// The hashes of the ids of the rows up to LookAhead ahead: each id is
// hashed once, when it is announced to the table of ids, and its lookup
// takes that hash.
class AheadHashes {
public:
  explicit AheadHashes(const TypedGraphBuilder& builder) : builder_(builder) {}
  // Hashes and announces the id of row (skipped when empty: not looked up).
  void announce(std::size_t row, std::string_view id) {
    if (id.empty())
      return;
    const std::uint32_t hash = TypedGraphBuilder::idHash(id);
    hashes_[row % LookAhead] = hash;
    builder_.prefetchNode(hash);
  }
  // The hash of row's id, which announce() was given.
  std::uint32_t of(std::size_t row) const { return hashes_[row % LookAhead]; }

private:
  const TypedGraphBuilder& builder_;
  std::uint32_t hashes_[LookAhead] = {};
};

int namedColumn(const DelimitedTable& table, std::initializer_list<const char*> names) {
  for (const char* name : names)
    for (int c = 0; c < table.columnCount(); ++c)
      if (table.columnName(c).trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
        return c;
  return -1;
}

QString text(std::string_view view) {
  return TypedGraphBuilder::text(view);
}

const char* typeWord(Type type) {
  switch (type) {
  case Type::Long: return "an integer";
  case Type::Double: return "a number";
  case Type::Boolean: return "a boolean";
  case Type::String: return "a text";
  }
  return "";
}

bool isBoolean(const QString& value) {
  const QString v = value.trimmed().toLower();
  return v == "true" || v == "false" || v == "1" || v == "0";
}

// The columns of a table that become properties, made in the builder;
// -1 for the others.
std::vector<int> propertyColumns(const DelimitedTable& table, const std::vector<TableColumnUse>& uses, bool nodes,
                                 TypedGraphBuilder* builder) {
  std::vector<int> columns(uses.size(), -1);
  for (std::size_t c = 0; c < uses.size(); ++c)
    if (uses[c].role == Role::Property || (nodes && (uses[c].role == Role::X || uses[c].role == Role::Y)))
      columns[c] = builder->column(nodes, uses[c].role == Role::X   ? QString("x")
                                          : uses[c].role == Role::Y ? QString("y")
                                                                    : table.columnName(static_cast<int>(c)));
  return columns;
}

// The type a column is read as: a property's own, a position's Double.
Type readType(const TableColumnUse& use) {
  return use.role == Role::Property ? use.type : Type::Double;
}

// The property columns whose numbers the table already holds as the type
// they are read as: those cannot hold a value of another type, and go to
// the builder whole, not row by row (1 in the result). Not a column whose
// property another column sets too (two columns of one name, a column of
// dictionaries): the order of the cells of a row decides which value is
// kept.
std::vector<char> wholeColumns(const DelimitedTable& table, const std::vector<TableColumnUse>& uses,
                               const std::vector<int>& columns) {
  std::vector<char> whole(uses.size(), 0);
  if (std::any_of(uses.begin(), uses.end(), [](const TableColumnUse& u) { return u.role == Role::Attributes; }))
    return whole;
  for (std::size_t c = 0; c < uses.size(); ++c) {
    const Type type = readType(uses[c]);
    whole[c] = columns[c] >= 0 && std::count(columns.begin(), columns.end(), columns[c]) == 1 &&
               (type == Type::Long || type == Type::Double) && table.columnType(static_cast<int>(c)) == type;
  }
  return whole;
}

// Hands the whole columns' numbers to the builder, one call per column:
// element i is row i.
void setWholeColumns(DelimitedTable* table, const std::vector<TableColumnUse>& uses, const std::vector<int>& columns,
                     const std::vector<char>& whole, TypedGraphBuilder* builder) {
  for (std::size_t c = 0; c < uses.size(); ++c) {
    if (!whole[c])
      continue;
    const int column = static_cast<int>(c);
    std::vector<char> given;
    if (!table->filled(column)) {
      given.resize(table->rowCount());
      for (std::size_t r = 0; r < table->rowCount(); ++r)
        given[r] = !table->cell(r, column).empty();
    }
    builder->setNumbers(columns[c], table->takeNumbers(column), readType(uses[c]), given);
  }
}

// Rows from which the ends of the edges are looked up on several threads
// at once: below that, the threads cost more than they save.
constexpr std::size_t ParallelRows = 1 << 14;

// The nodes that each row's source and target name among those that the
// builder holds already (the node table's), TypedGraphBuilder::NoNode
// for the others. Finding adds nothing, so the rows are shared out among
// a few threads. Empty when the builder holds no node or the table is
// small.
std::vector<std::pair<unsigned, unsigned>> knownEnds(const DelimitedTable& edges, int source, int target,
                                                     const TypedGraphBuilder& builder) {
  const std::size_t rows = edges.rowCount();
  std::vector<std::pair<unsigned, unsigned>> ends;
  if (builder.nodeCount() == 0 || rows < ParallelRows)
    return ends;
  ends.resize(rows);
  const auto findRows = [&](std::size_t first, std::size_t last) {
    AheadHashes aheadFrom(builder), aheadTo(builder);
    const auto announce = [&](std::size_t row) {
      aheadFrom.announce(row, edges.cell(row, source));
      aheadTo.announce(row, edges.cell(row, target));
    };
    for (std::size_t r = first; r < first + LookAhead && r < last; ++r)
      announce(r);
    for (std::size_t r = first; r < last; ++r) {
      const std::uint32_t fromHash = aheadFrom.of(r), toHash = aheadTo.of(r);
      if (r + LookAhead < last)
        announce(r + LookAhead);
      const std::string_view from = edges.cell(r, source), to = edges.cell(r, target);
      ends[r] = {from.empty() ? TypedGraphBuilder::NoNode : builder.findNode(from, fromHash),
                 to.empty() ? TypedGraphBuilder::NoNode : builder.findNode(to, toHash)};
    }
  };
  const std::size_t parts = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  const std::size_t step = (rows + parts - 1) / parts;
  std::vector<std::thread> threads;
  for (std::size_t first = step; first < rows; first += step) {
    const std::size_t last = std::min(rows, first + step);
    try {
      threads.emplace_back(findRows, first, last);
    } catch (const std::system_error&) {
      // No thread to be had: this part is looked up here.
      findRows(first, last);
    }
  }
  findRows(0, std::min(rows, step));
  for (std::thread& thread : threads)
    thread.join();
  return ends;
}

// Sets the properties that a cell's dictionary gives one row's element.
bool setAttributes(const DelimitedTable& table, std::size_t row, int column, bool nodes, unsigned element,
                   TypedGraphBuilder* builder, QString* error) {
  const std::string_view cell = table.cell(row, column);
  if (cell.empty())
    return true;
  std::vector<PythonDict::Item> items;
  QString why;
  if (!PythonDict::parse(cell, &items, &why)) {
    *error = QString("%1:%2: column '%3' holds '%4', which is not a Python dictionary of attributes: %5")
                 .arg(table.path())
                 .arg(table.line(row))
                 .arg(table.columnName(column), text(cell).left(80), why);
    return false;
  }
  for (const PythonDict::Item& item : items) {
    const int property = builder->column(nodes, item.key);
    if (item.type == Type::Long || item.type == Type::Double)
      builder->setNumber(property, element, item.number, item.type);
    else
      builder->setText(property, element, item.text, item.type);
  }
  return true;
}

// Sets the properties of one row's element, but for the whole columns'.
bool setValues(const DelimitedTable& table, std::size_t row, unsigned element, const std::vector<TableColumnUse>& uses,
               const std::vector<int>& columns, const std::vector<char>& whole, TypedGraphBuilder* builder,
               QString* error, bool nodes) {
  for (std::size_t c = 0; c < uses.size(); ++c) {
    if (whole[c])
      continue;
    if (uses[c].role == Role::Attributes) {
      if (!setAttributes(table, row, static_cast<int>(c), nodes, element, builder, error))
        return false;
      continue;
    }
    if (columns[c] < 0)
      continue;
    const std::string_view cell = table.cell(row, static_cast<int>(c));
    if (cell.empty())
      continue;
    const Type type = readType(uses[c]);
    double value = 0;
    if (type == Type::Long || type == Type::Double) {
      if (!table.number(row, static_cast<int>(c), type, &value)) {
        *error = QString("%1:%2: column '%3' holds '%4', which is not %5")
                     .arg(table.path())
                     .arg(table.line(row))
                     .arg(table.columnName(static_cast<int>(c)), text(cell).left(80), typeWord(type));
        return false;
      }
      builder->setNumber(columns[c], element, value, type);
    } else {
      const QString written = text(cell);
      if (type == Type::Boolean && !isBoolean(written)) {
        *error = QString("%1:%2: column '%3' holds '%4', which is not a boolean (true, false, 1 or 0)")
                     .arg(table.path())
                     .arg(table.line(row))
                     .arg(table.columnName(static_cast<int>(c)), written.left(80));
        return false;
      }
      builder->setText(columns[c], element, written, type);
    }
  }
  return true;
}

bool checkUses(const DelimitedTable& table, const std::vector<TableColumnUse>& uses, bool nodes, QString* error) {
  if (static_cast<int>(uses.size()) != table.columnCount()) {
    *error = QString("%1: %2 column uses given for %3 columns").arg(table.path()).arg(uses.size()).arg(table.columnCount());
    return false;
  }
  const auto count = [&](Role role) { return std::count_if(uses.begin(), uses.end(), [&](const TableColumnUse& u) { return u.role == role; }); };
  if (nodes ? count(Role::Id) != 1 : (count(Role::Source) != 1 || count(Role::Target) != 1)) {
    *error = nodes ? QString("%1: a node table needs one id column").arg(table.path())
                   : QString("%1: an edge table needs one source and one target column").arg(table.path());
    return false;
  }
  return true;
}

// Reads the node table into the builder: one node per row, in their order.
bool readNodeTable(const TableImport& import, TypedGraphBuilder* builder, QString* error) {
  DelimitedTable nodes;
  if (!nodes.load(import.nodeFile, error))
    return false;
  const std::vector<TableColumnUse> uses =
      import.nodeColumns.empty() ? TableImport::defaultUses(nodes, true) : import.nodeColumns;
  if (!checkUses(nodes, uses, true, error))
    return false;
  const int id = static_cast<int>(std::find_if(uses.begin(), uses.end(), [](const TableColumnUse& u) {
                                    return u.role == Role::Id;
                                  }) - uses.begin());
  const std::vector<int> columns = propertyColumns(nodes, uses, true, builder);
  // Row r is node r: the node table names the nodes first, each once.
  const std::vector<char> whole =
      builder->nodeCount() == 0 ? wholeColumns(nodes, uses, columns) : std::vector<char>(uses.size(), 0);
  builder->reserveNodes(nodes.rowCount());
  AheadHashes ahead(*builder);
  for (std::size_t r = 0; r < LookAhead && r < nodes.rowCount(); ++r)
    ahead.announce(r, nodes.cell(r, id));
  for (std::size_t r = 0; r < nodes.rowCount(); ++r) {
    const std::uint32_t hash = ahead.of(r);
    if (r + LookAhead < nodes.rowCount())
      ahead.announce(r + LookAhead, nodes.cell(r + LookAhead, id));
    const std::string_view cell = nodes.cell(r, id);
    if (cell.empty()) {
      *error = QString("%1:%2: the node has no id (column '%3' is empty)")
                   .arg(import.nodeFile)
                   .arg(nodes.line(r))
                   .arg(nodes.columnName(id));
      return false;
    }
    bool added = false;
    const unsigned node = builder->node(cell, hash, &added);
    if (!added) {
      *error = QString("%1:%2: node '%3' is listed twice")
                   .arg(import.nodeFile)
                   .arg(nodes.line(r))
                   .arg(text(cell).left(80));
      return false;
    }
    if (!setValues(nodes, r, node, uses, columns, whole, builder, error, true))
      return false;
  }
  setWholeColumns(&nodes, uses, columns, whole, builder);
  return true;
}

// Reads the loaded edge table into the builder.
bool readEdgeTable(const TableImport& import, DelimitedTable& edges, TypedGraphBuilder* builder, QString* error) {
  if (edges.columnCount() < 2) {
    *error = QString("%1: a table of edges needs two columns, a source and a target; this one has %2 (read as %3)")
                 .arg(import.edgeFile)
                 .arg(edges.columnCount())
                 .arg(edges.dialect().describe());
    return false;
  }
  const std::vector<TableColumnUse> uses =
      import.edgeColumns.empty() ? TableImport::defaultUses(edges, false) : import.edgeColumns;
  if (!checkUses(edges, uses, false, error))
    return false;
  int source = -1, target = -1;
  for (std::size_t c = 0; c < uses.size(); ++c) {
    if (uses[c].role == Role::Source)
      source = static_cast<int>(c);
    else if (uses[c].role == Role::Target)
      target = static_cast<int>(c);
  }
  const std::vector<int> columns = propertyColumns(edges, uses, false, builder);
  // Row r is edge r.
  const std::vector<char> whole =
      builder->edgeCount() == 0 ? wholeColumns(edges, uses, columns) : std::vector<char>(uses.size(), 0);
  // Without a node table the edges name every node: room for as many as
  // their rows, at a guess. A node table has named most of them.
  if (import.nodeFile.isEmpty())
    builder->reserveNodes(edges.rowCount());
  // Sources and targets hashed apart; a source named again on the next
  // row is not looked up, nor hashed.
  // With a node table, the ends it names are found first, all at once;
  // the others are added below, in the rows' order.
  const std::vector<std::pair<unsigned, unsigned>> known = knownEnds(edges, source, target, *builder);
  AheadHashes aheadFrom(*builder), aheadTo(*builder);
  const auto announce = [&](std::size_t row) {
    if (!known.empty())
      return;
    const std::string_view from = edges.cell(row, source);
    if (row == 0 || from != edges.cell(row - 1, source))
      aheadFrom.announce(row, from);
    aheadTo.announce(row, edges.cell(row, target));
  };
  for (std::size_t r = 0; r < LookAhead && r < edges.rowCount(); ++r)
    announce(r);
  std::size_t declared = 0;
  std::string_view lastFrom;
  unsigned lastSource = 0;
  for (std::size_t r = 0; r <= edges.rowCount(); ++r) {
    // LGL's nodes, in the order the file names them, those without edges too.
    for (; declared < edges.declaredCount() && edges.declaredBefore(declared) <= r; ++declared)
      builder->node(edges.declared(declared));
    if (r == edges.rowCount())
      break;
    const std::uint32_t fromHash = aheadFrom.of(r), toHash = aheadTo.of(r);
    if (r + LookAhead < edges.rowCount())
      announce(r + LookAhead);
    const std::string_view from = edges.cell(r, source);
    const std::string_view to = edges.cell(r, target);
    if (from.empty() || to.empty()) {
      *error = QString("%1:%2: the edge has no %3 (column '%4' is empty or missing)")
                   .arg(import.edgeFile)
                   .arg(edges.line(r))
                   .arg(from.empty() ? "source" : "target", edges.columnName(from.empty() ? source : target));
      return false;
    }
    // Nodes are numbered in the order the file names them: source first.
    // Edge lists mostly come grouped by source (each node's edges written
    // together): a source named again on the next row is the node it was.
    if (!known.empty()) {
      const auto [knownSource, knownTarget] = known[r];
      const unsigned sourceNode = knownSource != TypedGraphBuilder::NoNode ? knownSource : builder->node(from);
      const unsigned targetNode = knownTarget != TypedGraphBuilder::NoNode ? knownTarget : builder->node(to);
      const unsigned edge = builder->addEdge(sourceNode, targetNode);
      if (!setValues(edges, r, edge, uses, columns, whole, builder, error, false))
        return false;
      continue;
    }
    const unsigned sourceNode = r > 0 && from == lastFrom ? lastSource : builder->node(from, fromHash);
    lastFrom = from;
    lastSource = sourceNode;
    const unsigned edge = builder->addEdge(sourceNode, builder->node(to, toHash));
    if (!setValues(edges, r, edge, uses, columns, whole, builder, error, false))
      return false;
  }
  setWholeColumns(&edges, uses, columns, whole, builder);
  return true;
}

} // namespace

std::vector<TableColumnUse> TableImport::defaultUses(const DelimitedTable& table, bool nodes) {
  std::vector<TableColumnUse> uses(static_cast<std::size_t>(table.columnCount()));
  for (int c = 0; c < table.columnCount(); ++c)
    uses[static_cast<std::size_t>(c)] = {table.isAttributeColumn(c) ? Role::Attributes : Role::Property,
                                         table.columnType(c)};
  const auto set = [&](int column, Role role) {
    if (column >= 0)
      uses[static_cast<std::size_t>(column)].role = role;
  };
  if (nodes) {
    int id = namedColumn(table, {"id", "node", "name", "label"});
    set(id < 0 && table.columnCount() > 0 ? 0 : id, Role::Id);
    for (const auto& [name, role] : {std::make_pair("x", Role::X), std::make_pair("y", Role::Y)}) {
      const int c = namedColumn(table, {name});
      if (c >= 0 && uses[static_cast<std::size_t>(c)].role == Role::Property && table.columnType(c) != Type::String)
        set(c, role);
    }
    return uses;
  }
  int source = namedColumn(table, {"source", "from", "src", "source node", "node1", "id1", "u"});
  int target = namedColumn(table, {"target", "to", "dst", "dest", "destination", "target node", "node2", "id2", "v"});
  if (source < 0 || target < 0 || source == target) {
    source = 0;
    target = 1;
  }
  if (table.columnCount() > 1) {
    set(source, Role::Source);
    set(target, Role::Target);
  }
  return uses;
}

bool TableImport::read(GraphFileContent* content, QString* error) const {
  TypedGraphBuilder builder;
  auto edges = std::make_unique<DelimitedTable>();
  QString edgeError;
  // With a node table, the edge table is cut and typed on a thread of its
  // own meanwhile: the two files do not meet before the edges are taken.
  // The node table's message comes first, as when they are read in turn.
  std::future<bool> edgesLoaded;
  if (!nodeFile.isEmpty()) {
    try {
      edgesLoaded = std::async(std::launch::async, [&] { return edges->load(edgeFile, &edgeError); });
    } catch (const std::system_error&) {
      // No thread to be had: the edge table is read after the nodes.
    }
  }
  if (!nodeFile.isEmpty() && !readNodeTable(*this, &builder, error)) {
    if (edgesLoaded.valid())
      edgesLoaded.wait();
    return false;
  }
  if (!(edgesLoaded.valid() ? edgesLoaded.get() : edges->load(edgeFile, &edgeError))) {
    *error = edgeError;
    return false;
  }
  if (!readEdgeTable(*this, *edges, &builder, error))
    return false;
  // The edge table is let go before the graph is built, so that its cells
  // and the mapped file are not held beside the graph.
  edges.reset();
  QString problem;
  if (!builder.build(directed, content, &problem)) {
    *error = QString("%1: %2").arg(nodeFile.isEmpty() ? edgeFile : edgeFile + " and " + nodeFile, problem);
    return false;
  }
  return true;
}

std::function<bool(GraphFileContent*, QString*)> TableImport::commandLine(const QString& edgeFile,
                                                                         const QString& nodeFile, bool directed) {
  return [=](GraphFileContent* content, QString* error) {
    const GraphFileFormat* format = GraphFiles::detect(edgeFile, error);
    if (!format)
      return false;
    if (!dynamic_cast<const EdgeTableFormat*>(format)) {
      *error = QString("%1: --nodes and --undirected go with an edge table, and this file is %2")
                   .arg(edgeFile, format->name());
      return false;
    }
    TableImport import;
    import.edgeFile = edgeFile;
    import.nodeFile = nodeFile;
    import.directed = directed;
    return import.read(content, error);
  };
}

} // namespace omx::viewer
