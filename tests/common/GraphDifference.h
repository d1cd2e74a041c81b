/*
 * Compares two graphs and reports the first mismatch as a short text, so that a test can check for
 * an empty string and show the reason when it fails. The checks build on each other: equal counts
 * let nodes and edges be paired by position, equal name lists let each property be looked up in
 * both graphs, and equal type names let both properties be cast to the same class. The helpers in
 * detail drain the iterators, turn values into text and compare one property at a time.
 */
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

namespace omx::test {

namespace detail {

template <typename T>
std::vector<T> all(Iterator<T>* it) {
  // The iterator belongs to this function from here on and is freed on return, even if push_back
  // throws.
  std::unique_ptr<Iterator<T>> owned(it);
  std::vector<T> result;
  while (owned->hasNext())
    result.push_back(owned->next());
  return result;
}

// Seventeen significant digits are enough to tell two different finite doubles apart, so a tiny
// mismatch still shows in the text; 0.1 comes out as 0.10000000000000001.
inline std::string show(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}
inline std::string show(int v) { return std::to_string(v); }
inline std::string show(const std::string& v) { return "'" + v + "'"; }
inline std::string show(const Color& c) {
  return "rgba(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}
inline std::string show(const Coord& c) {
  return "(" + show(double(c.x)) + "," + show(double(c.y)) + "," + show(double(c.z)) + ")";
}
inline std::string show(const Size& s) {
  return "(" + show(double(s.width)) + "x" + show(double(s.height)) + "x" + show(double(s.depth)) + ")";
}
inline std::string show(const std::vector<Coord>& bends) {
  std::string text = "[";
  for (const Coord& c : bends)
    text += show(c);
  return text + "]";
}

// Pairs elements by index, an[i] with bn[i], so each b list must be at least as long as its a
// list. Stops at the first unequal pair, nodes before edges, with a text such as "node 2: 1
// against 1.5", where 2 is the position and not the id. The show overloads must be declared above,
// since lookup by argument type does not reach into detail for a double or a string.
template <typename P>
std::string compareValues(const P& a, const P& b, const std::vector<node>& an, const std::vector<node>& bn,
                          const std::vector<edge>& ae, const std::vector<edge>& be) {
  for (std::size_t i = 0; i < an.size(); ++i)
    if (!(a.getNodeValue(an[i]) == b.getNodeValue(bn[i])))
      return "node " + std::to_string(i) + ": " + show(a.getNodeValue(an[i])) + " against " +
             show(b.getNodeValue(bn[i]));
  for (std::size_t i = 0; i < ae.size(); ++i)
    if (!(a.getEdgeValue(ae[i]) == b.getEdgeValue(be[i])))
      return "edge " + std::to_string(i) + ": " + show(a.getEdgeValue(ae[i])) + " against " +
             show(b.getEdgeValue(be[i]));
  return std::string();
}

} // namespace detail

// What differs between two graphs, element by element in iteration order
// (ids may differ): the counts, the ends of the edges, the names and types
// of the properties and every node and edge value. Empty when they are the
// same graph.
inline std::string graphDifference(const Graph& a, const Graph& b) {
  using namespace detail;
  const std::vector<node> an = all(a.getNodeIterator());
  const std::vector<node> bn = all(b.getNodeIterator());
  const std::vector<edge> ae = all(a.getEdgeIterator());
  const std::vector<edge> be = all(b.getEdgeIterator());
  if (an.size() != bn.size() || ae.size() != be.size())
    return std::to_string(an.size()) + " nodes and " + std::to_string(ae.size()) + " edges against " +
           std::to_string(bn.size()) + " and " + std::to_string(be.size());
  // Maps a node id to its position. This relies on nodes iterating by ascending id, so that the
  // last id is the largest and gives the size: ids 0, 2 and 5 make six slots, with positions 0, 1
  // and 2 stored in slots 0, 2 and 5.
  std::vector<std::size_t> aIndex(an.empty() ? 0 : an.back().id + 1);
  std::vector<std::size_t> bIndex(bn.empty() ? 0 : bn.back().id + 1);
  for (std::size_t i = 0; i < an.size(); ++i) {
    aIndex[an[i].id] = i;
    bIndex[bn[i].id] = i;
  }
  // Direction counts: an edge from position 0 to 1 does not match one from 1 to 0.
  for (std::size_t i = 0; i < ae.size(); ++i)
    if (aIndex[a.source(ae[i]).id] != bIndex[b.source(be[i]).id] ||
        aIndex[a.target(ae[i]).id] != bIndex[b.target(be[i]).id])
      return "edge " + std::to_string(i) + " joins other nodes";
  const std::vector<std::string> names = all(a.getPropertyNames());
  const std::vector<std::string> otherNames = all(b.getPropertyNames());
  if (names != otherNames) {
    std::string text = "properties";
    for (const std::string& name : names)
      text += " " + name;
    text += " against";
    for (const std::string& name : otherNames)
      text += " " + name;
    return text;
  }
  for (const std::string& name : names) {
    const PropertyInterface* pa = a.getProperty(name);
    const PropertyInterface* pb = b.getProperty(name);
    if (pa->getTypename() != pb->getTypename())
      return "property " + name + " is " + pa->getTypename() + " against " + pb->getTypename();
    std::string difference;
    const std::string& type = pa->getTypename();
    // The type names were found equal above, so one test on pa justifies the casts of both pa and
    // pb.
    if (type == "double")
      difference = compareValues(*static_cast<const DoubleProperty*>(pa), *static_cast<const DoubleProperty*>(pb), an, bn, ae, be);
    else if (type == "int")
      difference = compareValues(*static_cast<const IntegerProperty*>(pa), *static_cast<const IntegerProperty*>(pb), an, bn, ae, be);
    else if (type == "string")
      difference = compareValues(*static_cast<const StringProperty*>(pa), *static_cast<const StringProperty*>(pb), an, bn, ae, be);
    else if (type == "color")
      difference = compareValues(*static_cast<const ColorProperty*>(pa), *static_cast<const ColorProperty*>(pb), an, bn, ae, be);
    else if (type == "layout")
      difference = compareValues(*static_cast<const LayoutProperty*>(pa), *static_cast<const LayoutProperty*>(pb), an, bn, ae, be);
    else if (type == "size")
      difference = compareValues(*static_cast<const SizeProperty*>(pa), *static_cast<const SizeProperty*>(pb), an, bn, ae, be);
    if (!difference.empty())
      return "property " + name + ", " + difference;
  }
  return std::string();
}

} // namespace omx::test
