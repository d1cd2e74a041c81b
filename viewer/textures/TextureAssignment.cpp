/*
 * Divides the nodes or edges of a graph into groups, by a property's distinct values or by numeric
 * bins, and deals the chosen sheets out to the groups in turn. apply() and preview() share run(),
 * which calls assign() for the element kind: group() fills a Grouping, the groups are counted, and
 * only apply() goes on to write the texture property. A Grouping refers to elements by position,
 * so each step must keep the order of the elements vector. The remaining functions tell a caller
 * which properties can choose textures, which mapping suits one and when sheets repeat.
 */
#include "TextureAssignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/StringProperty.h>

#include "GraphMLSchema.h"

namespace omx::viewer {
namespace {

// Copies the elements out of the iterator, which the caller of getNodeIterator() or
// getEdgeIterator() owns, so that later steps can match them by index with their values and
// groups.
template <typename E>
std::vector<E> elementsOf(const Graph* graph) {
  std::unique_ptr<Iterator<E>> it;
  if constexpr (std::is_same_v<E, node>)
    it.reset(graph->getNodeIterator());
  else
    it.reset(graph->getEdgeIterator());
  std::vector<E> result;
  while (it->hasNext())
    result.push_back(it->next());
  return result;
}

// This overload and the next let the templates below read a value without knowing whether they
// hold nodes or edges.
template <typename P>
const typename P::NodeValueType& valueOf(const P& property, node n) {
  return property.getNodeValue(n);
}

template <typename P>
const typename P::EdgeValueType& valueOf(const P& property, edge e) {
  return property.getEdgeValue(e);
}

void setTexture(StringProperty& texture, node n, const std::string& sheet) {
  texture.setNodeValue(n, sheet);
}

void setTexture(StringProperty& texture, edge e, const std::string& sheet) {
  texture.setEdgeValue(e, sheet);
}

// The unnamed node only selects the overload; its value is not read, so callers pass a
// default-built one.
void setEveryTexture(StringProperty& texture, node, const std::string& sheet) {
  texture.setAllNodeValue(sheet);
}

void setEveryTexture(StringProperty& texture, edge, const std::string& sheet) {
  texture.setAllEdgeValue(sheet);
}

// Six significant digits: 1234567 reads "1.23457e+06", so two values that differ only beyond them
// get equal labels, though they stay in separate groups.
QString numberText(double value) {
  return QString::number(value, 'g', 6);
}

// Which group each element falls in (-1: none), and the groups' labels.
struct Grouping {
  // One entry per element, in the order of the elements; an entry of 0 or more is an index into
  // labels.
  std::vector<int> groupOf;
  std::vector<QString> labels;
};

// Numbers the groups in ascending order of their keys, not in order of appearance: the keys "b",
// "a", "b" give the labels "a", "b" and groupOf 1, 0, 1. The same values thus give the same groups
// however the elements are ordered.
template <typename Key>
Grouping distinctGroups(const std::vector<Key>& keys, QString (*label)(const Key&)) {
  std::map<Key, int> index;
  for (const Key& key : keys)
    index.emplace(key, 0);
  Grouping grouping;
  // The map was filled with placeholder zeros; the numbers can be given only now, when all keys
  // are in and sorted.
  for (auto& [key, group] : index) {
    group = static_cast<int>(grouping.labels.size());
    grouping.labels.push_back(label(key));
  }
  grouping.groupOf.reserve(keys.size());
  for (const Key& key : keys)
    grouping.groupOf.push_back(index.at(key));
  return grouping;
}

QString stringLabel(const std::string& value) {
  return QString::fromStdString(value);
}

QString intLabel(const int& value) {
  return QString::number(value);
}

QString doubleLabel(const double& value) {
  return numberText(value);
}

// A bin holds its lower border but not its upper one, except the last, which is closed so that the
// highest value belongs to it.
QString binLabel(double low, double high, bool last) {
  return QString("[%1, %2%3").arg(numberText(low), numberText(high), last ? "]" : ")");
}

// Bins over the finite values; the others fall in none.
Grouping binGroups(const std::vector<double>& values, TextureAssignment::Mapping mapping, int binCount) {
  std::vector<double> sorted;
  for (double value : values)
    if (std::isfinite(value))
      sorted.push_back(value);
  Grouping grouping;
  // Every element starts in no group, so that values which are not finite need no further handling
  // and groupOf has its full length even when there are no bins.
  grouping.groupOf.assign(values.size(), -1);
  if (sorted.empty())
    return grouping;
  std::sort(sorted.begin(), sorted.end());
  const double lowest = sorted.front();
  const double highest = sorted.back();

  // The lower border of every bin but the first, ascending.
  std::vector<double> borders;
  if (mapping == TextureAssignment::Mapping::EqualWidthBins) {
    // When all values are equal the range has no width: no border is made and one bin takes them
    // all. Otherwise 0 to 10 in 4 bins gives the borders 2.5, 5 and 7.5.
    if (highest > lowest)
      for (int k = 1; k < binCount; ++k)
        borders.push_back(lowest + (highest - lowest) * k / binCount);
  } else {
    const std::size_t count = sorted.size();
    for (int k = 1; k < binCount; ++k) {
      // The values 1 to 8 in 4 bins take the borders at indices 2, 4 and 6: 3, 5 and 7, two values
      // to a bin. As k stays below binCount, the index stays below count. With 1, 1, 1, 5 the
      // borders read are 1, 1 and 5, of which only 5 is kept, so fewer bins than asked for may
      // result.
      const double border = sorted[count * static_cast<std::size_t>(k) / static_cast<std::size_t>(binCount)];
      // Equal values stay in one bin: a border that does not rise makes no bin.
      if (border > (borders.empty() ? lowest : borders.back()))
        borders.push_back(border);
    }
  }

  const std::size_t bins = borders.size() + 1;
  for (std::size_t k = 0; k < bins; ++k) {
    const double low = k == 0 ? lowest : borders[k - 1];
    const double high = k + 1 == bins ? highest : borders[k];
    grouping.labels.push_back(binLabel(low, high, k + 1 == bins));
  }
  // upper_bound counts the borders not above the value, which is its bin number. With the borders
  // 2.5, 5 and 7.5, a value of 5 passes two of them and falls in bin 2, [5, 7.5), as its label
  // says.
  for (std::size_t i = 0; i < values.size(); ++i)
    if (std::isfinite(values[i]))
      grouping.groupOf[i] = static_cast<int>(
          std::upper_bound(borders.begin(), borders.end(), values[i]) - borders.begin());
  return grouping;
}

// The result has the property's node value type for edges too, so P must be a property whose edge
// values convert to it, as the string, integer and double ones used here do.
template <typename E, typename P>
std::vector<typename P::NodeValueType> valuesOf(const P& property, const std::vector<E>& elements) {
  std::vector<typename P::NodeValueType> values;
  values.reserve(elements.size());
  for (const E& e : elements)
    values.push_back(valueOf(property, e));
  return values;
}

// Only for a double or integer property: the second cast is dereferenced unchecked, and group()
// has turned the other types away before it calls this.
template <typename E>
std::vector<double> numbersOf(PropertyInterface* property, const std::vector<E>& elements) {
  if (auto* doubles = dynamic_cast<DoubleProperty*>(property))
    return valuesOf(*doubles, elements);
  const std::vector<int> ints = valuesOf(*dynamic_cast<IntegerProperty*>(property), elements);
  return std::vector<double>(ints.begin(), ints.end());
}

// Checks the property, its type and the bin count before it fills *grouping, which a failure
// leaves as it was. error must not be null here; run() passes its own message.
template <typename E>
bool group(Graph* graph, const std::vector<E>& elements, const std::string& name,
           TextureAssignment::Mapping mapping, int binCount, Grouping* grouping, QString* error) {
  PropertyInterface* property = graph->getProperty(name);
  const QString quoted = QString("'%1'").arg(QString::fromStdString(name));
  if (!property) {
    *error = QString("The graph has no property %1.").arg(quoted);
    return false;
  }
  auto* strings = dynamic_cast<StringProperty*>(property);
  auto* ints = dynamic_cast<IntegerProperty*>(property);
  auto* doubles = dynamic_cast<DoubleProperty*>(property);
  if (!strings && !ints && !doubles) {
    *error = QString("The property %1 holds values of type %2: only string, integer and double "
                     "properties can choose textures.")
                 .arg(quoted, QString::fromStdString(property->getTypename()));
    return false;
  }
  // Distinct values need no bin count, so an unusable one is no error for them.
  if (mapping == TextureAssignment::Mapping::Distinct) {
    if (strings)
      *grouping = distinctGroups(valuesOf(*strings, elements), stringLabel);
    else if (ints)
      *grouping = distinctGroups(valuesOf(*ints, elements), intLabel);
    else
      *grouping = distinctGroups(valuesOf(*doubles, elements), doubleLabel);
    return true;
  }
  if (strings) {
    *error = QString("The property %1 holds strings: bins need numbers; map its distinct values "
                     "instead.")
                 .arg(quoted);
    return false;
  }
  if (binCount < 1 || binCount > TextureAssignment::MaximumBinCount) {
    *error = QString("Invalid bin count %1: expected 1 to %2.")
                 .arg(binCount)
                 .arg(TextureAssignment::MaximumBinCount);
    return false;
  }
  *grouping = binGroups(numbersOf(property, elements), mapping, binCount);
  return true;
}

// Needs at least one sheet, since the sheets are dealt out modulo their number; run() checks that
// before.
template <typename E>
bool assign(Graph* graph, bool write, const std::vector<std::string>& sheets, const std::string& property,
            TextureAssignment::Mapping mapping, int binCount,
            std::vector<TextureAssignment::Group>* groups, QString* error) {
  const std::vector<E> elements = elementsOf<E>(graph);
  Grouping grouping;
  // Without a property all elements form one group, which gets the first sheet.
  if (property.empty()) {
    grouping.labels.push_back(QString("all"));
    grouping.groupOf.assign(elements.size(), 0);
  } else if (!group(graph, elements, property, mapping, binCount, &grouping, error)) {
    return false;
  }
  // Looked up, not made, so that a preview leaves the graph as it is.
  PropertyInterface* existing = graph->getProperty(GlGraphInputData::TEXTURE_PROPERTY);
  if (existing && !dynamic_cast<StringProperty*>(existing)) {
    *error = QString("The graph's property '%1' holds values of type %2, not the string paths of "
                     "textures.")
                 .arg(GlGraphInputData::TEXTURE_PROPERTY,
                      QString::fromStdString(existing->getTypename()));
    return false;
  }

  groups->clear();
  // Five groups and two sheets get the sheets 0, 1, 0, 1, 0. The counts start at zero and are
  // filled in by the next loop; elements in no group are counted nowhere.
  for (std::size_t k = 0; k < grouping.labels.size(); ++k)
    groups->push_back({grouping.labels[k], sheets[k % sheets.size()], 0});
  for (const int k : grouping.groupOf)
    if (k >= 0)
      ++(*groups)[static_cast<std::size_t>(k)].count;
  // A preview ends here, with the groups and their counts known and the graph not written to.
  if (!write)
    return true;
  auto* texture = graph->getProperty<StringProperty>(GlGraphInputData::TEXTURE_PROPERTY);
  // Elements in no group are given the empty path, which also clears a texture set on them
  // earlier.
  const std::string none;
  // One sheet for every element of the whole graph: one value for all of
  // them, instead of a copy of the path per element (a hundred bytes each).
  // A subgraph's elements are set one by one, so that the root's others
  // keep their textures.
  const bool oneGroup = std::adjacent_find(grouping.groupOf.begin(), grouping.groupOf.end(),
                                           std::not_equal_to<int>()) == grouping.groupOf.end();
  // An empty groupOf also counts as one group, so the test for elements must come before front()
  // is read. The one group may be -1, when no value is finite: all textures are then cleared.
  if (!elements.empty() && oneGroup && graph->getRoot() == graph) {
    const int k = grouping.groupOf.front();
    setEveryTexture(*texture, E(), k < 0 ? none : (*groups)[static_cast<std::size_t>(k)].sheet);
    return true;
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const int k = grouping.groupOf[i];
    setTexture(*texture, elements[i], k < 0 ? none : (*groups)[static_cast<std::size_t>(k)].sheet);
  }
  return true;
}

} // namespace

TextureAssignment::TextureAssignment(Elements elements, std::vector<std::string> sheets)
    : elements_(elements), sheets_(std::move(sheets)) {}

// Nothing is checked until apply() or preview() runs; an empty name stands for one group of all
// elements.
void TextureAssignment::setProperty(const std::string& name, Mapping mapping, int binCount) {
  property_ = name;
  mapping_ = mapping;
  binCount_ = binCount;
}

bool TextureAssignment::apply(Graph* graph, QString* error) {
  return run(graph, true, error);
}

bool TextureAssignment::preview(Graph* graph, QString* error) {
  return run(graph, false, error);
}

// The work is done on local groups and moved into groups_ only on success, so a failed run keeps
// the result of the one before. The message is passed on only if the caller gave a place for it.
bool TextureAssignment::run(Graph* graph, bool write, QString* error) {
  QString message;
  bool ok = false;
  std::vector<Group> groups;
  if (!graph)
    message = "There is no graph.";
  else if (sheets_.empty())
    message = "No texture is chosen.";
  else if (elements_ == Elements::Nodes)
    ok = assign<node>(graph, write, sheets_, property_, mapping_, binCount_, &groups, &message);
  else
    ok = assign<edge>(graph, write, sheets_, property_, mapping_, binCount_, &groups, &message);
  if (!ok) {
    if (error)
      *error = message;
    return false;
  }
  groups_ = std::move(groups);
  return true;
}

// Strings and integers are mapped by distinct value, as are a null graph and an unknown property.
// Doubles are too while they are all whole and at most MaximumWholeValues of them differ; one 2.5,
// or one value that is not finite, is enough for bins.
TextureAssignment::Mapping TextureAssignment::suggestedMapping(Graph* graph, const std::string& property,
                                                               Elements elements) {
  auto* doubles = graph ? dynamic_cast<DoubleProperty*>(graph->getProperty(property)) : nullptr;
  if (!doubles)
    return Mapping::Distinct;
  const std::vector<double> values = elements == Elements::Nodes
                                         ? valuesOf(*doubles, elementsOf<node>(graph))
                                         : valuesOf(*doubles, elementsOf<edge>(graph));
  std::set<double> distinct;
  for (double value : values) {
    if (!std::isfinite(value) || value != std::floor(value))
      return Mapping::EqualWidthBins;
    distinct.insert(value);
    // Checked at each insertion, so that the set never grows far on a large graph.
    if (distinct.size() > static_cast<std::size_t>(MaximumWholeValues))
      return Mapping::EqualWidthBins;
  }
  return Mapping::Distinct;
}

// A null graph or an unknown name leaves p null, and every cast of null is null: the answer is
// false.
bool TextureAssignment::canChoose(Graph* graph, const std::string& property) {
  PropertyInterface* p = graph ? graph->getProperty(property) : nullptr;
  return dynamic_cast<StringProperty*>(p) || dynamic_cast<IntegerProperty*>(p) ||
         dynamic_cast<DoubleProperty*>(p);
}

namespace {

// As with valueOf(), the unnamed element only chooses between the node and the edge side of the
// property.
template <typename P>
const typename P::NodeValueType& defaultOf(const P& property, node) {
  return property.getNodeDefaultValue();
}

template <typename P>
const typename P::EdgeValueType& defaultOf(const P& property, edge) {
  return property.getEdgeDefaultValue();
}

template <typename P>
std::uint64_t writesOf(const P& property, node) {
  return property.nodeValueChanges();
}

template <typename P>
std::uint64_t writesOf(const P& property, edge) {
  return property.edgeValueChanges();
}

// Whether the property gives that kind of element values of its own: the
// default of the kind was set (it no longer reads as the type's zero or
// empty string), or an element reads another value than the default.
// Without a write of that kind there is none, which is decided at once.
template <typename E, typename P>
bool hasValues(const P& property, const Graph* graph) {
  if (writesOf(property, E()) == 0)
    return false;
  const auto& fallback = defaultOf(property, E());
  using Value = std::decay_t<decltype(fallback)>;
  // A default of 7 answers at once, with no element visited. With a default of 0 the loop has to
  // find an element that reads something else.
  if (fallback != Value())
    return true;
  for (const E& e : elementsOf<E>(graph))
    if (valueOf(property, e) != fallback)
      return true;
  return false;
}

// Finds the concrete type and passes it to the overload above. Null and properties of other types
// have no values that count here.
template <typename E>
bool hasValues(PropertyInterface* property, const Graph* graph) {
  if (auto* strings = dynamic_cast<StringProperty*>(property))
    return hasValues<E>(*strings, graph);
  if (auto* ints = dynamic_cast<IntegerProperty*>(property))
    return hasValues<E>(*ints, graph);
  if (auto* doubles = dynamic_cast<DoubleProperty*>(property))
    return hasValues<E>(*doubles, graph);
  return false;
}

} // namespace

// The length test keeps name[4] within the name. "viewColor" is a drawing property; "view",
// "views" and "viewer" are not.
bool TextureAssignment::isDrawingProperty(const std::string& name) {
  return name.size() > 4 && name.compare(0, 4, "view") == 0 && name[4] >= 'A' && name[4] <= 'Z';
}

std::vector<std::string> TextureAssignment::ownProperties(Graph* graph, Elements elements,
                                                          const GraphMLSchema* schema) {
  std::vector<std::string> result;
  if (!graph)
    return result;
  const bool nodes = elements == Elements::Nodes;
  // Per name the file declared keys for: whether one of them was for this kind.
  std::map<std::string, bool> declared;
  if (schema)
    for (const GraphMLSchema::Column& column : schema->columns)
      if (!column.drawing) {
        // A new entry starts as false. A name declared once for nodes and once for edges ends up
        // true for either kind, whatever the order of its columns.
        bool& ofThisKind = declared[column.name.toStdString()];
        ofThisKind = ofThisKind || column.forNodes == nodes;
      }
  std::unique_ptr<Iterator<std::string>> names(graph->getPropertyNames());
  while (names->hasNext()) {
    const std::string name = names->next();
    if (isDrawingProperty(name) || !canChoose(graph, name))
      continue;
    const auto file = declared.find(name);
    PropertyInterface* property = graph->getProperty(name);
    // What the file declared decides before the values do: a key declared for nodes only is not
    // listed for edges, and one declared for this kind is listed even if no element has a value.
    // Only names the schema lacks, or all of them without a schema, are judged by their values.
    const bool own = file != declared.end() ? file->second
                     : nodes                ? hasValues<node>(property, graph)
                                            : hasValues<edge>(property, graph);
    if (own)
      result.push_back(name);
  }
  return result;
}

// Reads the groups of the last successful apply() or preview(), so it is empty before the first.
// Five values on two sheets give "5 values, 2 sheets: sheets are reused."
QString TextureAssignment::reuseNote() const {
  if (groups_.size() <= sheets_.size() || property_.empty())
    return QString();
  const bool bins = mapping_ != Mapping::Distinct;
  return QString("%1 %2, %3 %4: %5 reused.")
      .arg(groups_.size())
      .arg(bins ? "bins" : "values")
      .arg(sheets_.size())
      .arg(sheets_.size() == 1 ? "sheet" : "sheets")
      .arg(sheets_.size() == 1 ? "the sheet is" : "sheets are");
}

} // namespace omx::viewer
