/*
 * Gathers nodes, edges, positions and per-element values as a reader finds them, and turns them
 * into a graph and its schema in one build() call. Elements and columns go by index: node(),
 * addEdge() and column() hand it out and the setters take it. A column keeps a type per element
 * beside its numbers and texts, and that type says which of the two holds the value. build() first
 * settles which columns are text, then refuses those it cannot keep, and only then creates the
 * graph and fills in the columns, the positions and the labels.
 */
#include "TypedGraphBuilder.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <memory>

#include <QLocale>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/StringProperty.h>

#include "BulkBuild.h"
#include "GraphMLNames.h"
#include "GraphMLValueText.h"

namespace omx::viewer {
namespace {

// The schema's variants carry these words as their type. The last return serves a value outside
// the enumeration, which no case covers.
const char* typeName(TypedGraphBuilder::Type type) {
  switch (type) {
  case TypedGraphBuilder::Type::Long: return "long";
  case TypedGraphBuilder::Type::Double: return "double";
  case TypedGraphBuilder::Type::Boolean: return "boolean";
  case TypedGraphBuilder::Type::String: return "string";
  }
  return "string";
}

QString numberText(double value, TypedGraphBuilder::Type type) {
  // Going through a 64-bit integer writes a whole number without an exponent. The bound lies just
  // below 2^63, about 9.22e18, from where the cast would be undefined: 1e19 marked Long takes the
  // floating-point form below, and so does NaN, for which the comparison is false.
  if (type == TypedGraphBuilder::Type::Long && std::fabs(value) < 9.2e18)
    return QString::number(static_cast<qlonglong>(value));
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Whether values of that name are a position or a size, which the view
// holds in single precision.
bool sizeOrPlace(const QString& name) {
  return name == GraphMLNames::X_KEY || name == GraphMLNames::Y_KEY || name == GraphMLNames::Z_KEY ||
         name == GraphMLNames::SIZE_KEY || name == GraphMLNames::WIDTH_KEY || name == GraphMLNames::HEIGHT_KEY ||
         name == GraphMLNames::DEPTH_KEY;
}

// Whether the ids are "0", "1", ... in order: such ids are not kept twice.
bool ordinal(const IdTable& ids) {
  // Room for any 64-bit index, which has at most 20 digits.
  char digits[24];
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    // Compared as text, so "01" at index 1 is not ordinal. A table without ids counts as ordinal.
    if (ids.id(static_cast<unsigned>(i)) != std::string_view(digits, static_cast<std::size_t>(end - digits)))
      return false;
  }
  return true;
}

} // namespace

QString TypedGraphBuilder::text(std::string_view utf8) {
  // The conversion would drop the mark, so it is put back by hand and the rest converted
  // separately; through the recursion a second mark directly after it is kept as well.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
    return QChar(0xFEFF) + text(utf8.substr(3));
  return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

// An id is appended to nodeIds_ just when the table takes it in, so that position i there is node
// i. This relies on insert() numbering new ids 0, 1, 2 in turn: "a", "b", "a" give 0, 1, 0.
unsigned TypedGraphBuilder::node(std::string_view id, std::uint32_t hash, bool* added) {
  bool isNew = false;
  const unsigned index = nodeOf_.insert(id, hash, &isNew);
  if (isNew)
    nodeIds_.push_back(text(id));
  if (added)
    *added = isNew;
  return index;
}

unsigned TypedGraphBuilder::node(const QString& id, bool* added) {
  return node(std::string_view(id.toStdString()), added);
}

unsigned TypedGraphBuilder::addEdge(unsigned source, unsigned target) {
  ends_.emplace_back(source, target);
  return static_cast<unsigned>(ends_.size() - 1);
}

void TypedGraphBuilder::setEdgeId(unsigned edge, const QString& id) {
  // The list reaches only as far as the last edge given an id. Edges skipped on the way have a
  // null string, and describeIds() pads the end.
  if (edgeIds_.size() <= edge)
    edgeIds_.resize(edge + 1);
  edgeIds_[edge] = id;
}

int TypedGraphBuilder::column(bool forNodes, const QString& name) {
  auto& of = columnOf_[forNodes ? 0 : 1];
  // The index stored is that of the column about to be pushed, so each insertion has to be
  // followed by the push below. Callers get an index and not a reference because columns_ may move
  // as it grows. Node and edge columns of one name are separate entries, in separate maps.
  const auto [found, inserted] = of.emplace(name.toStdString(), static_cast<int>(columns_.size()));
  if (inserted) {
    Column c;
    c.name = name;
    c.forNodes = forNodes;
    columns_.push_back(std::move(c));
  }
  return found->second;
}

TypedGraphBuilder::Column& TypedGraphBuilder::prepare(int column, unsigned index, Type type) {
  Column& c = columns_[static_cast<std::size_t>(column)];
  // Grows by half at least, so that setting elements in turn does not resize each time: index 100
  // in a list of 100 makes it 150. The slack holds NoValue, so typeOf may be longer than the
  // element count and the build has to stop at that count.
  if (c.typeOf.size() <= index)
    c.typeOf.resize(std::max<std::size_t>(index + 1, c.typeOf.size() * 3 / 2), NoValue);
  c.typeOf[index] = static_cast<std::uint8_t>(type);
  return c;
}

void TypedGraphBuilder::setNumber(int column, unsigned index, double value, Type type) {
  Column& c = prepare(column, index, type);
  // numbers grows only when a number comes, so it may be shorter than typeOf. The rule that holds
  // is that an element typed Long or Double has its entry in numbers, and one typed Boolean or
  // String its entry in texts. After a change of type the old entry stays behind, unread.
  if (c.numbers.size() <= index)
    c.numbers.resize(c.typeOf.size());
  c.numbers[index] = value;
}

void TypedGraphBuilder::setNumbers(int column, std::vector<double> numbers, Type type,
                                   const std::vector<char>& given) {
  Column& c = columns_[static_cast<std::size_t>(column)];
  const auto count = static_cast<unsigned>(numbers.size());
  // A column that already has values is merged element by element, so that elements without a new
  // value keep their old one. An unused column takes the whole vector over without copying. A
  // non-empty given needs an entry for each number.
  if (!c.typeOf.empty()) {
    for (unsigned i = 0; i < count; ++i)
      if (given.empty() || given[i])
        setNumber(column, i, numbers[i], type);
    return;
  }
  c.typeOf.assign(count, static_cast<std::uint8_t>(type));
  if (!given.empty())
    for (unsigned i = 0; i < count; ++i)
      if (!given[i])
        c.typeOf[i] = NoValue;
  c.numbers = std::move(numbers);
}

void TypedGraphBuilder::setText(int column, unsigned index, const QString& text, Type type) {
  Column& c = prepare(column, index, type);
  // Provisional: a later number may replace this text, so markTextColumns() works the flag out
  // again before the build.
  c.anyText = true;
  if (c.texts.size() <= index)
    c.texts.resize(c.typeOf.size());
  c.texts[index] = text;
}

void TypedGraphBuilder::setPosition(unsigned node, double x, double y) {
  // The three vectors share one length. placed_ is 0 in the slack, which tells a node without a
  // position from one put at (0, 0).
  if (xs_.size() <= node) {
    const std::size_t size = std::max<std::size_t>(node + 1, xs_.size() * 3 / 2);
    xs_.resize(size);
    ys_.resize(size);
    placed_.resize(size, 0);
  }
  xs_[node] = x;
  ys_[node] = y;
  placed_[node] = 1;
}

void TypedGraphBuilder::buildColumn(const Column& column, Graph* graph, GraphMLSchema* schema) const {
  const unsigned count = column.forNodes ? nodeCount() : edgeCount();
  GraphMLSchema::Column out;
  out.name = column.name;
  out.forNodes = column.forNodes;
  // The variants in the order their types first appear.
  int variantOfType[4] = {-1, -1, -1, -1};
  for (std::uint8_t type : column.typeOf) {
    if (type != NoValue && variantOfType[type] < 0) {
      variantOfType[type] = static_cast<int>(out.variants.size());
      out.variants.push_back({typeName(static_cast<Type>(type)), false, QString()});
    }
  }
  // When each element has a value of the one type seen first, variantOf stays empty, since variant
  // 0 then holds for all.
  bool allFirst = column.typeOf.size() >= count;
  for (unsigned i = 0; i < count && allFirst; ++i)
    allFirst = column.typeOf[i] != NoValue && variantOfType[column.typeOf[i]] == 0;
  if (!allFirst) {
    // The values 1, 2.5, none, 4 give the variants long and double, and variantOf 0, 1, Absent, 0.
    out.variantOf.assign(count, GraphMLSchema::Absent);
    for (unsigned i = 0; i < count && i < column.typeOf.size(); ++i)
      if (column.typeOf[i] != NoValue)
        out.variantOf[i] = static_cast<std::uint16_t>(variantOfType[column.typeOf[i]]);
  }
  const std::string name = column.name.toStdString();
  if (!column.anyText && graphml::isReservedName(column.name) && !graphml::isViewName(column.name)) {
    // Numbers under a name of drawing data (x, y, size, r, ...), as the
    // GraphML reader takes such keys: kept with their values to be written
    // back as read; node x and y are the positions.
    out.drawing = true;
    // An element without a value keeps 0.0 here; its Absent entry in variantOf tells it from a
    // real zero. numbers may be shorter than count, or longer by its slack, hence the smaller
    // length in the copy.
    out.values.assign(count, 0.0);
    std::copy_n(column.numbers.begin(), std::min<std::size_t>(count, column.numbers.size()), out.values.begin());
  } else if (column.anyText) {
    bulk::setValues(
        graph->getLocalProperty<StringProperty>(name), column.forNodes, std::min<std::size_t>(count, column.typeOf.size()),
        [&](std::size_t i) { return column.typeOf[i] != NoValue; },
        [&](std::size_t i) {
          const std::uint8_t type = column.typeOf[i];
          // Numbers turn up here too: in a column that mixes them with text, or in one that
          // shareTextAcrossDomains() made text for the sake of the other domain.
          return (type == std::uint8_t(Type::Long) || type == std::uint8_t(Type::Double))
                     ? numberText(column.numbers[i], static_cast<Type>(type)).toStdString()
                     : column.texts[i].toStdString();
        });
  } else {
    bulk::setValues(
        graph->getLocalProperty<DoubleProperty>(name), column.forNodes, std::min<std::size_t>(count, column.typeOf.size()),
        [&](std::size_t i) { return column.typeOf[i] != NoValue; }, [&](std::size_t i) { return column.numbers[i]; });
  }
  schema->columns.push_back(std::move(out));
}

// A value given twice (a key repeated in a JSON object) is its last one:
// the column holds text only if a last value is text.
void TypedGraphBuilder::markTextColumns() {
  for (Column& column : columns_)
    column.anyText = std::any_of(column.typeOf.begin(), column.typeOf.end(), [](std::uint8_t t) {
      // Booleans count as text because setText() stores them as they were written.
      return t == std::uint8_t(Type::Boolean) || t == std::uint8_t(Type::String);
    });
}

// False, with *error saying why, when a column cannot be built: a position
// or a size beyond single precision, text under x, y or size, or a name of
// the viewer's own drawing.
bool TypedGraphBuilder::checkColumns(QString* error) const {
  for (const Column& column : columns_) {
    // While anyText is false, each element with a value has an entry in numbers, so the loop may
    // read it. That holds because markTextColumns() has run before.
    if (!column.anyText && sizeOrPlace(column.name)) {
      for (std::size_t i = 0; i < column.typeOf.size(); ++i) {
        // Infinity is refused here as well, being greater than FLT_MAX.
        if (column.typeOf[i] != NoValue && std::fabs(column.numbers[i]) > FLT_MAX) {
          *error = QString("%1 attribute '%2' holds %3, beyond what a position or a size can be (%4 at most)")
                       .arg(column.forNodes ? "node" : "edge", column.name.left(80))
                       .arg(column.numbers[i], 0, 'g', QLocale::FloatingPointShortest)
                       .arg(double(FLT_MAX), 0, 'g', 3);
          return false;
        }
      }
    }
    const bool text = column.anyText && (column.name == GraphMLNames::X_KEY || column.name == GraphMLNames::Y_KEY ||
                                         column.name == GraphMLNames::SIZE_KEY);
    if (text || graphml::isViewName(column.name)) {
      *error = QString("%1 %2 '%3' %4, and the viewer takes that name for its drawing data; rename it")
                   .arg(column.forNodes ? "node" : "edge", "attribute", column.name.left(80),
                        text ? "holds text" : "is named as the viewer's own drawing");
      return false;
    }
  }
  return true;
}

// Starts the schema afresh with the element counts and the ids: node ids
// unless they are the ordinal ones, edge ids when any edge has one.
void TypedGraphBuilder::describeIds(GraphMLSchema* schema) {
  *schema = GraphMLSchema();
  schema->nodes = nodeCount();
  schema->edges = edgeCount();
  // Ids "0", "1", ... follow from a node's position, so nodeIds stays empty for them.
  if (ordinal(nodeOf_))
    schema->nodePrefix = QString();
  else
    schema->nodeIds = nodeIds_;
  const bool edgeIds = std::any_of(edgeIds_.begin(), edgeIds_.end(), [](const QString& id) { return !id.isEmpty(); });
  schema->edgeIdsGiven = edgeIds || ends_.empty();
  if (edgeIds) {
    // setEdgeId() may have stopped short of the last edge; the schema gets one entry per edge,
    // null where the file gave no id.
    edgeIds_.resize(ends_.size());
    schema->edgeIds = edgeIds_;
  }
}

// One property holds a name's node and edge values: a text one when
// either domain's column holds text.
void TypedGraphBuilder::shareTextAcrossDomains() {
  // One pass is enough, since the flag only passes between the node and the edge column of one
  // name, and either may come first. Without it buildColumn() would ask for a StringProperty and a
  // DoubleProperty under the same name.
  for (Column& column : columns_) {
    const auto other = columnOf_[column.forNodes ? 1 : 0].find(column.name.toStdString());
    if (other != columnOf_[column.forNodes ? 1 : 0].end() && columns_[static_cast<std::size_t>(other->second)].anyText)
      column.anyText = true;
  }
}

// Positions: the file's own, else the x and y node columns; content says
// whether there were any.
void TypedGraphBuilder::applyPositions(Graph* graph, GraphFileContent* content) const {
  auto* layout = graph->getLocalProperty<LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY);
  const auto numberColumn = [this](const char* name) -> const Column* {
    const auto found = columnOf_[0].find(name);
    if (found == columnOf_[0].end() || columns_[static_cast<std::size_t>(found->second)].anyText)
      return nullptr;
    return &columns_[static_cast<std::size_t>(found->second)];
  };
  const Column* xColumn = numberColumn(GraphMLNames::X_KEY);
  const Column* yColumn = numberColumn(GraphMLNames::Y_KEY);
  const auto valueOf = [](const Column* c, unsigned i) {
    return c && i < c->typeOf.size() && c->typeOf[i] != NoValue ? c->numbers[i] : 0.0;
  };
  // One setPosition() call is enough to count as positions read, but of the columns both x and y
  // are needed.
  content->positionsRead = !placed_.empty() || (xColumn && yColumn);
  if (content->positionsRead) {
    bulk::setValues(
        layout, true, nodeCount(), [](std::size_t) { return true; },
        [&](std::size_t i) {
          // A node's own place wins as a pair; otherwise each coordinate comes from its column,
          // and a missing one is 0. A node with 3 under x and nothing under y lands at (3, 0).
          const bool own = i < placed_.size() && placed_[i];
          const double x = own ? xs_[i] : valueOf(xColumn, static_cast<unsigned>(i));
          const double y = own ? ys_[i] : valueOf(yColumn, static_cast<unsigned>(i));
          return Coord{static_cast<float>(x), static_cast<float>(y), 0.0f};
        });
  }
}

// Labels, as the GraphML reader takes them: a label column, else a name one.
void TypedGraphBuilder::applyLabels(Graph* graph) const {
  // The first of these names that has a node column is used and ends the search: a node without a
  // value under "label" is not given the one under "name".
  for (const char* labelName : {"label", "Label", "name", "Name"}) {
    const auto found = columnOf_[0].find(labelName);
    if (found == columnOf_[0].end())
      continue;
    const Column& c = columns_[static_cast<std::size_t>(found->second)];
    bulk::setValues(
        graph->getLocalProperty<StringProperty>(GlGraphInputData::LABEL_PROPERTY), true,
        std::min<std::size_t>(nodeCount(), c.typeOf.size()), [&](std::size_t i) { return c.typeOf[i] != NoValue; },
        [&](std::size_t i) {
          const std::uint8_t type = c.typeOf[i];
          const bool number = type == std::uint8_t(Type::Long) || type == std::uint8_t(Type::Double);
          return (number ? numberText(c.numbers[i], static_cast<Type>(type)) : c.texts[i]).toStdString();
        });
    break;
  }
}

bool TypedGraphBuilder::build(bool directed, GraphFileContent* content, QString* error) {
  // Has to come before checkColumns(), which decides by anyText. Neither step writes to *content,
  // so a refusal leaves it as it was.
  markTextColumns();
  if (!checkColumns(error))
    return false;
  std::unique_ptr<Graph> graph = bulk::newGraph(nodeCount(), ends_);

  describeIds(&content->schema);
  shareTextAcrossDomains();
  // A column that no element gives a value (a table's header without rows)
  // makes no property: there would be nothing to keep.
  for (const Column& column : columns_)
    if (std::any_of(column.typeOf.begin(), column.typeOf.end(), [](std::uint8_t t) { return t != NoValue; }))
      buildColumn(column, graph.get(), &content->schema);

  applyPositions(graph.get(), content);
  applyLabels(graph.get());
  graph->getLocalProperty<IntegerProperty>(GlGraphInputData::ARROW_PROPERTY)->setAllEdgeValue(directed ? 1 : 0);
  // Ownership passes on only here, after the last step that fills the graph.
  content->graph = std::move(graph);
  // Numbers under a size name are kept in the schema as drawing data but not applied to the graph,
  // so no sizes count as read.
  content->sizesRead = false;
  content->savableInPlace = false;
  return true;
}

} // namespace omx::viewer
