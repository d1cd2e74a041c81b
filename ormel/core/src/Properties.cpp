/*
 * Gives the stock property types their type names and default values, and lets a double property
 * answer for its least and greatest value over a graph. Those bounds are cached per graph, keyed
 * by the graph's unique id, and stamped with two change counters, the property's and the graph's.
 * A query compares the stamps and walks the elements again only when one of them differs.
 */
#include <cmath>
#include <limits>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/PropertyInterface.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

namespace omx {

PropertyInterface::PropertyInterface(Graph* graph, const std::string& name)
    : graph_(graph), name_(name) {}

PropertyInterface::~PropertyInterface() = default;

// --- DoubleProperty ------------------------------------------------------

DoubleProperty::DoubleProperty(Graph* g, const std::string& name)
    : AbstractProperty<double>(g, name, 0.0, 0.0) {}

// The static string lets the reference outlive the property.
const std::string& DoubleProperty::getTypename() const {
  static const std::string name = "double";
  return name;
}

namespace {

// Least and greatest non-NaN value read by get() over the iterated elements.
template <typename Element, typename Get>
void computeBounds(Iterator<Element>* it, double fallback, Get get, double& min, double& max) {
  // Two flags keep apart a graph without elements, which gets the fallback, and one whose values
  // are all NaN, which gets NaN.
  bool any = false;
  bool sawElement = false;
  min = max = 0.0;
  while (it->hasNext()) {
    sawElement = true;
    const double v = get(it->next());
    if (std::isnan(v))
      continue;
    // The first number sets both ends, so the initial 0.0 never enters the range: NaN, 3, 1, 5
    // gives 1 and 5, not 0 and 5.
    if (!any) {
      min = max = v;
      any = true;
    } else if (v < min) {
      min = v;
    } else if (v > max) {
      max = v;
    }
  }
  // The iterator was made for this call and is owned here.
  delete it;
  if (!sawElement)
    min = max = fallback;
  else if (!any)
    min = max = std::numeric_limits<double>::quiet_NaN();
}

} // namespace

namespace {

// The cached bounds of one kind of element over g, recomputed when the
// property's values of that kind or g's elements of that kind changed since.
template <typename Element, typename Cache, typename Get>
const Cache& currentBounds(std::map<std::uint64_t, Cache>& cache, const Graph* g,
                           std::uint64_t valueChanges, std::uint64_t graphChanges,
                           Iterator<Element>* (Graph::*elements)() const, double fallback, Get get) {
  // Makes a zeroed entry on the first query for a graph. Map entries do not move, so references
  // returned for other graphs stay valid.
  Cache& b = cache[g->uniqueId()];
  // Counters start at 0 for a graph and a property alike; offset by one so a
  // fresh entry never looks current.
  if (b.valueChanges != valueChanges + 1 || b.graphChanges != graphChanges + 1) {
    computeBounds<Element>((g->*elements)(), fallback, get, b.min, b.max);
    // With both counters at 0, the first query finds 0 where it wants 1 and computes; the second
    // finds 1 and reuses the result.
    b.valueChanges = valueChanges + 1;
    b.graphChanges = graphChanges + 1;
  }
  return b;
}

} // namespace

// A null g stands for the property's own graph. Though const, this may write to the cache without
// a lock, so queries on one property must not run at the same time. The result is overwritten when
// the same graph's bounds are next recomputed.
const DoubleProperty::Bounds& DoubleProperty::nodeBounds(const Graph* g) const {
  static const Bounds none{};
  if (!g)
    g = getGraph();
  if (!g)
    return none;
  // Passing the default value as fallback makes a graph without nodes report it as both minimum
  // and maximum.
  return currentBounds<node>(nodeBounds_, g, nodeValueChanges(), g->nodeChanges(),
                             &Graph::getNodeIterator, getNodeDefaultValue(),
                             [this](node n) { return getNodeValue(n); });
}

const DoubleProperty::Bounds& DoubleProperty::edgeBounds(const Graph* g) const {
  static const Bounds none{};
  if (!g)
    g = getGraph();
  if (!g)
    return none;
  // Edges have their own cache and counters, so a changed node value does not cause the edges to
  // be walked again.
  return currentBounds<edge>(edgeBounds_, g, edgeValueChanges(), g->edgeChanges(),
                             &Graph::getEdgeIterator, getEdgeDefaultValue(),
                             [this](edge e) { return getEdgeValue(e); });
}

// Asking for the minimum and then the maximum walks the elements at most once if nothing changed
// in between.
double DoubleProperty::getNodeMin(const Graph* g) const { return nodeBounds(g).min; }
double DoubleProperty::getNodeMax(const Graph* g) const { return nodeBounds(g).max; }
double DoubleProperty::getEdgeMin(const Graph* g) const { return edgeBounds(g).min; }
double DoubleProperty::getEdgeMax(const Graph* g) const { return edgeBounds(g).max; }

// --- the other stock types ----------------------------------------------

IntegerProperty::IntegerProperty(Graph* g, const std::string& name)
    : AbstractProperty<int>(g, name, 0, 0) {}

const std::string& IntegerProperty::getTypename() const {
  static const std::string name = "int";
  return name;
}

StringProperty::StringProperty(Graph* g, const std::string& name)
    : AbstractProperty<std::string>(g, name, std::string(), std::string()) {}

const std::string& StringProperty::getTypename() const {
  static const std::string name = "string";
  return name;
}

// The only stock type here with two value types: a single Coord and a list of them, empty by
// default.
LayoutProperty::LayoutProperty(Graph* g, const std::string& name)
    : AbstractProperty<Coord, std::vector<Coord>>(g, name, Coord{}, std::vector<Coord>{}) {}

const std::string& LayoutProperty::getTypename() const {
  static const std::string name = "layout";
  return name;
}

SizeProperty::SizeProperty(Graph* g, const std::string& name)
    : AbstractProperty<Size>(g, name, Size{1.0f, 1.0f, 1.0f}, Size{0.125f, 0.125f, 0.125f}) {}

const std::string& SizeProperty::getTypename() const {
  static const std::string name = "size";
  return name;
}

ColorProperty::ColorProperty(Graph* g, const std::string& name)
    : AbstractProperty<Color>(g, name, Color{200, 60, 60, 255}, Color{90, 90, 90, 255}) {}

const std::string& ColorProperty::getTypename() const {
  static const std::string name = "color";
  return name;
}

} // namespace omx
