/*
 * Turns one graph property into one colour per node or edge, plus the legend entries that explain
 * them. build checks the property, copies its values into a vector in the graph's iteration order,
 * then hands them to buildCategories or buildNumbers, which fill categories_ and colours_. applyTo
 * later walks the graph in that same order and pairs elements with colours_ by position alone. So
 * a scheme fits only the graph it was built on, with its elements unchanged since, and build must
 * succeed before applyTo has anything useful to write.
 */
#include "ColourByScheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/StringProperty.h>

#include "GraphMLSchema.h"

namespace omx::viewer {
namespace {

// Okabe and Ito's colour-blind-safe set, black last: on the view's white
// background and beside dark grey edges it is the least telling.
constexpr std::array<QRgb, ColourByScheme::PaletteSize> Palette = {
    0xE69F00, // orange
    0x56B4E9, // sky blue
    0x009E73, // bluish green
    0xF0E442, // yellow
    0x0072B2, // blue
    0xD55E00, // vermilion
    0xCC79A7, // reddish purple
    0x000000, // black
};

// Viridis at t = 0, 0.1, ..., 1, as published with matplotlib; between two
// stops the colour is interpolated linearly.
constexpr std::array<QRgb, 11> Viridis = {
    0x440154, 0x482475, 0x414487, 0x355F8D, 0x2A788E, 0x21918C,
    0x22A884, 0x44BF70, 0x7AD151, 0xBDDF26, 0xFDE725,
};

// Whole numbers of few distinct values (a community, a group, a year) are
// categories; written plainly up to here.
constexpr double LargestWholeCategory = 1e15;

bool isDrawingProperty(const std::string& name) {
  // Searching backwards from position 0 can only match at the start, so this is a prefix test:
  // "viewColor" matches, "overview" does not.
  return name.rfind("view", 0) == 0;
}

bool isWhole(double value) {
  // Infinity and NaN fail first. -3.0 is whole and 2.5 is not; the bound is exclusive and applies
  // to the magnitude, so large negative values fail as well.
  return std::isfinite(value) && std::fabs(value) < LargestWholeCategory && std::floor(value) == value;
}

using Elements = ColourByScheme::Elements;

const char* kindName(Elements elements) {
  return elements == Elements::Nodes ? "nodes" : "edges";
}

const char* elementName(Elements elements) {
  return elements == Elements::Nodes ? "node" : "edge";
}

// The names the file declared for that kind, or null when the schema says
// nothing of the file's columns (the sample, a graph from elsewhere).
std::unique_ptr<std::set<QString>> declaredColumns(const GraphMLSchema* schema, Elements elements) {
  if (!schema || schema->columns.empty())
    return nullptr;
  // An empty set is not the same as null: null lifts the restriction, while an empty set makes
  // unusableReason refuse each property it is asked about.
  auto names = std::make_unique<std::set<QString>>();
  for (const GraphMLSchema::Column& column : schema->columns)
    if (column.forNodes == (elements == Elements::Nodes) && !column.drawing)
      names->insert(column.name);
  return names;
}

// The values of the elements of that kind, in the graph's order.
template <typename P, typename T>
void valuesOf(const Graph* graph, Elements elements, const P* property, std::vector<T>* values,
              T (*convert)(const typename P::NodeValueType&)) {
  // Index i in values becomes index i in colours_, so this must use the same iterators as applyTo.
  // The caller owns the iterator the graph returns, hence the unique_ptr.
  if (elements == Elements::Nodes) {
    std::unique_ptr<Iterator<node>> it(graph->getNodeIterator());
    while (it->hasNext())
      values->push_back(convert(property->getNodeValue(it->next())));
  } else {
    std::unique_ptr<Iterator<edge>> it(graph->getEdgeIterator());
    while (it->hasNext())
      values->push_back(convert(property->getEdgeValue(it->next())));
  }
}

// The converters are plain functions because valuesOf takes a function pointer from the property's
// stored type to the vector's element type.
QString text(const std::string& value) {
  return QString::fromStdString(value);
}
double number(const double& value) {
  return value;
}
// A double holds a 32-bit int exactly, so integer properties can share the whole-number test and
// the colour map with doubles.
double integer(const int& value) {
  return value;
}

// Why the property cannot colour those elements, or empty when it can.
QString unusableReason(const Graph* graph, const std::string& name, Elements elements,
                       const std::set<QString>* columns) {
  // The tests run from the most basic to the most specific and the first that fails gives the
  // message. The null test has to precede the casts and getTypename.
  const PropertyInterface* property = graph->getProperty(name);
  if (!property)
    return "the graph has no such property";
  if (isDrawingProperty(name))
    return "it is one of the drawing properties";
  if (!dynamic_cast<const DoubleProperty*>(property) && !dynamic_cast<const StringProperty*>(property) &&
      !dynamic_cast<const IntegerProperty*>(property))
    return QString("it holds %1 values, neither numbers nor text")
        .arg(QString::fromStdString(property->getTypename()));
  if (columns && !columns->count(QString::fromStdString(name)))
    return QString("the file declares it for %1 only").arg(kindName(elements == Elements::Nodes ? Elements::Edges : Elements::Nodes));
  return QString();
}

} // namespace

QColor ColourByScheme::paletteColour(int index) {
  // The index wraps round the palette: 7 is black, 8 is orange again. The entries carry no alpha,
  // which this QColor constructor ignores, so the colours are opaque.
  return QColor(Palette[static_cast<std::size_t>(index) % Palette.size()]);
}

QColor ColourByScheme::colourMapAt(double t) {
  // Written as a negation so that NaN, for which each comparison is false, also ends here instead
  // of reaching the cast to an index.
  if (!(t > 0.0))
    return QColor(Viridis.front());
  if (t >= 1.0)
    return QColor(Viridis.back());
  // For t = 0.25 the position is 2.5: stop 2 is (65, 68, 135), stop 3 is (53, 95, 141), and half
  // way between them gives (59, 82, 138) after rounding. As t is below 1 here, below is at most 9
  // and below + 1 stays inside the table.
  const double position = t * (Viridis.size() - 1);
  const auto below = static_cast<std::size_t>(position);
  const double share = position - static_cast<double>(below);
  const QColor a(Viridis[below]);
  const QColor b(Viridis[below + 1]);
  const auto mix = [share](int x, int y) { return static_cast<int>(std::lround(x + share * (y - x))); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QColor ColourByScheme::otherColour() {
  return QColor(0x99, 0x99, 0x99);
}

// Must differ from otherColour and from the whole palette: build recognises the entry for elements
// without a value by this colour.
QColor ColourByScheme::missingColour() {
  return QColor(0xD0, 0xD0, 0xD0);
}

QStringList ColourByScheme::usableProperties(const Graph* graph, Elements elements,
                                             const GraphMLSchema* schema) {
  QStringList names;
  if (!graph)
    return names;
  // Worked out once for the whole loop. The test is the one build applies, so a listed name can
  // still fail there only because no element has a value.
  const std::unique_ptr<std::set<QString>> columns = declaredColumns(schema, elements);
  std::unique_ptr<Iterator<std::string>> it(graph->getPropertyNames());
  while (it->hasNext()) {
    const std::string name = it->next();
    if (unusableReason(graph, name, elements, columns.get()).isEmpty())
      names.append(QString::fromStdString(name));
  }
  names.sort();
  return names;
}

bool ColourByScheme::build(const Graph* graph, Elements elements, const QString& name,
                           const GraphMLSchema* schema, QString* error) {
  // A scheme can be built again. The lists are cleared before any check because both builders
  // append to them, and buildCategories takes its palette index from the size of categories_.
  property_ = name;
  elements_ = elements;
  categories_.clear();
  colours_.clear();
  otherValues_ = 0;
  minimum_ = maximum_ = 0.0;
  const QString cannot = QString("Cannot colour the %1 by '%2'").arg(kindName(elements), name);
  if (!graph) {
    *error = cannot + ": there is no graph";
    return false;
  }
  const std::unique_ptr<std::set<QString>> columns = declaredColumns(schema, elements);
  const std::string key = name.toStdString();
  const QString reason = unusableReason(graph, key, elements, columns.get());
  if (!reason.isEmpty()) {
    // The message ends with the names that would work for this kind of element, found under the
    // same schema, or says that there are none.
    const QStringList usable = usableProperties(graph, elements, schema);
    *error = QString("%1: %2; %3")
                 .arg(cannot, reason,
                      usable.isEmpty()
                          ? QString("this graph has no %1 property to colour by").arg(elementName(elements))
                          : QString("usable ones: %1").arg(usable.join(", ")));
    return false;
  }
  PropertyInterface* property = graph->getProperty(key);
  if (const auto* strings = dynamic_cast<const StringProperty*>(property)) {
    std::vector<QString> values;
    valuesOf(graph, elements, strings, &values, &text);
    kind_ = Kind::Categories;
    buildCategories(values, [](const QString& v) { return v.isEmpty(); },
                    [](const QString& v) { return v; });
  } else {
    std::vector<double> values;
    // unusableReason let through only text, double and integer properties, and text is dealt with
    // above, so what is not a DoubleProperty here can be cast to IntegerProperty without a check.
    if (const auto* numbers = dynamic_cast<const DoubleProperty*>(property))
      valuesOf(graph, elements, numbers, &values, &number);
    else
      valuesOf(graph, elements, static_cast<const IntegerProperty*>(property), &values, &integer);
    // Decides between categories and a scale. One fractional value settles it for numbers: 1, 2, 2
    // are two categories, 1, 2.5 are a scale. Values that are not finite have no say.
    std::set<double> distinct;
    bool whole = true;
    for (double value : values) {
      if (!std::isfinite(value))
        continue;
      whole = whole && isWhole(value);
      // The set stops growing at nine values, one more than the palette, which is enough to know
      // there are too many without storing each distinct value of a large graph.
      if (whole && distinct.size() <= PaletteSize)
        distinct.insert(value);
    }
    // With no finite value distinct is empty, and the else branch is taken so that buildNumbers
    // reports it.
    if (whole && !distinct.empty() && distinct.size() <= PaletteSize) {
      kind_ = Kind::Categories;
      buildCategories(values, [](double v) { return !std::isfinite(v); },
                      [](double v) { return QString::number(v, 'f', 0); });
    } else {
      kind_ = Kind::Numbers;
      if (!buildNumbers(values)) {
        *error = QString("%1: no %2 has a finite value of it").arg(cannot, elementName(elements));
        return false;
      }
    }
  }
  // An entry in any colour but the missing one stands for at least one element with a value. Only
  // text can fail this test, since numbers become categories only when distinct holds something.
  const bool anyValue = std::any_of(categories_.begin(), categories_.end(), [](const Category& c) {
    return c.colour != missingColour();
  });
  // colours_ has an entry per element, with or without a value, so an empty one means that the
  // graph has no elements of this kind.
  if (kind_ == Kind::Categories && !anyValue) {
    *error = colours_.empty() ? QString("%1: the graph has no %2").arg(cannot, kindName(elements))
                              : QString("%1: no %2 has a value of it").arg(cannot, elementName(elements));
    return false;
  }
  return true;
}

template <typename T, typename Missing, typename Label>
void ColourByScheme::buildCategories(const std::vector<T>& values, Missing missing, Label label) {
  // The values in ascending order, with their counts.
  std::map<T, unsigned> counts;
  unsigned without = 0;
  for (const T& value : values) {
    if (missing(value))
      ++without;
    else
      ++counts[value];
  }
  // Beyond the palette, the most frequent values keep a colour of their own
  // (of equal counts the lower values), the others are grouped.
  std::vector<typename std::map<T, unsigned>::const_iterator> byCount;
  // Iterators into counts stay valid because the map is not changed again; sorting them avoids
  // copying the values.
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    byCount.push_back(it);
  // The sort has to be stable: byCount starts in ascending order of value, and that order is what
  // favours the lower value among equal counts.
  std::stable_sort(byCount.begin(), byCount.end(),
                   [](const auto& a, const auto& b) { return a->second > b->second; });
  std::set<T> coloured;
  for (std::size_t i = 0; i < byCount.size() && i < PaletteSize; ++i)
    coloured.insert(byCount[i]->first);

  std::map<T, QRgb> colourOf;
  unsigned others = 0;
  // Frequency decides who gets a colour, value order decides which. Take texts "a" to "i", each
  // once but "i" twice: "i" and "a" to "g" are kept, "h" is grouped. "a" is then orange and "i",
  // the last kept, is black.
  for (const auto& [value, count] : counts) {
    if (coloured.count(value)) {
      const QColor colour = paletteColour(static_cast<int>(categories_.size()));
      colourOf.emplace(value, colour.rgb());
      categories_.push_back({label(value), colour, count});
    } else {
      ++otherValues_;
      others += count;
    }
  }
  if (otherValues_ > 0)
    categories_.push_back({QString("%1 other values").arg(otherValues_), otherColour(), others});
  if (without > 0)
    categories_.push_back({"no value", missingColour(), without});

  colours_.reserve(values.size());
  // A second pass over the elements, since the colours are known only after all are counted.
  // Missing values push an entry too, or the later positions would shift against the graph's
  // order.
  for (const T& value : values) {
    if (missing(value)) {
      colours_.push_back(missingColour().rgb());
      continue;
    }
    const auto found = colourOf.find(value);
    colours_.push_back(found != colourOf.end() ? found->second : otherColour().rgb());
  }
}

bool ColourByScheme::buildNumbers(const std::vector<double>& values) {
  bool any = false;
  unsigned without = 0;
  // The least and greatest values must be known before any colour can be computed, hence two
  // passes. The first finite value sets both ends, so the initial 0.0 never counts as a value.
  for (double value : values) {
    if (!std::isfinite(value)) {
      ++without;
      continue;
    }
    minimum_ = any ? std::min(minimum_, value) : value;
    maximum_ = any ? std::max(maximum_, value) : value;
    any = true;
  }
  if (without > 0)
    categories_.push_back({"no value", missingColour(), without});
  // With values from 10 to 30, 15 is placed at 5 / 20 = 0.25 of the map. When all finite values
  // are equal, say 2.5, the range is 0 and they take the middle of the map, which avoids dividing
  // 0 by 0.
  const double range = maximum_ - minimum_;
  colours_.reserve(values.size());
  for (double value : values) {
    if (!std::isfinite(value))
      colours_.push_back(missingColour().rgb());
    else
      colours_.push_back(colourMapAt(range > 0.0 ? (value - minimum_) / range : 0.5).rgb());
  }
  return any;
}

void ColourByScheme::applyTo(const Graph* graph, ColorProperty* colours) const {
  // Splits the packed colour into the graph library's Color, with full opacity.
  const auto colourOf = [this](std::size_t i) {
    const QRgb rgb = colours_[i];
    return Color{static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                 static_cast<std::uint8_t>(qBlue(rgb)), 255};
  };
  // Both loops stop at the shorter of the graph and colours_, so the index stays in range and
  // elements past the last stored colour keep what colours holds for them.
  if (elements_ == Elements::Nodes) {
    std::unique_ptr<Iterator<node>> it(graph->getNodeIterator());
    for (std::size_t i = 0; it->hasNext() && i < colours_.size(); ++i)
      colours->setNodeValue(it->next(), colourOf(i));
  } else {
    std::unique_ptr<Iterator<edge>> it(graph->getEdgeIterator());
    for (std::size_t i = 0; it->hasNext() && i < colours_.size(); ++i)
      colours->setEdgeValue(it->next(), colourOf(i));
  }
}

} // namespace omx::viewer
