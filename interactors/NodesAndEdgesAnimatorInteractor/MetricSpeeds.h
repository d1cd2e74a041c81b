#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <ormel/Edge.h>
#include <ormel/Node.h>

namespace omx {
class Graph;
class IntegerProperty;
} // namespace omx

// The animator's metric stepping for the elements of one kind, in ascending id
// order: each element's speed factor and running frame position, and the
// step that advances the positions and writes their frame values. The factors
// and the positions lie in two contiguous arrays, so that a frame step is one
// linear walk over them. While the ids run consecutively (as in any graph
// whose elements were never deleted) they are not stored at all: the first id
// stands for them. Filled by rebuildMetricSpeeds(), or entry by entry.
template <typename Element>
class MetricSpeeds {
public:
  // One entry, read by value: the element and its (factor, position).
  using value_type = std::pair<Element, std::pair<float, float>>;

  class const_iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = MetricSpeeds::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    const_iterator(const MetricSpeeds* speeds, std::size_t index) : speeds_(speeds), index_(index) {}
    value_type operator*() const { return (*speeds_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

  private:
    const MetricSpeeds* speeds_;
    std::size_t index_;
  };

  std::size_t size() const { return factors_.size(); }
  bool empty() const { return factors_.empty(); }
  value_type operator[](std::size_t i) const { return {element(i), {factors_[i], positions_[i]}}; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  Element element(std::size_t i) const {
    return ids_.empty() ? Element(static_cast<unsigned>(first_ + i)) : ids_[i];
  }
  // True while the elements are first(), first() + 1, ... with no gap.
  bool consecutive() const { return ids_.empty(); }
  // The first element; only meaningful when not empty.
  Element first() const { return element(0); }

  const float* factors() const { return factors_.data(); }

  void clear();
  void reserve(std::size_t count);
  // Appends an entry at running position 0. Elements come in ascending id
  // order; the first gap makes the ids explicit from then on.
  void append(Element e, float factor);
  // The entries' factors and running positions, one of each per entry.
  struct Arrays {
    float* factors;
    float* positions;
  };

  // Refills the entries with one per element of graph of this kind, in
  // ascending id order, and returns their factors and positions for the
  // caller to write in full. When graph is the graph of the last refill and
  // gained or lost no element of this kind since, the entries keep their
  // elements without a walk over the graph. The arrays keep their capacity,
  // so a refill of as many elements as before allocates nothing.
  Arrays refill(const omx::Graph& graph);

  // One frame step of every entry, in ascending id order: each running
  // position falls by its factor times step, and the element's value in
  // property becomes the position truncated toward zero (non-finite gives 0,
  // beyond the int range it clamps). Consecutive ids go to the property in
  // one bulk call; others are set one by one.
  void advance(float step, omx::IntegerProperty& property);

private:
  std::vector<float> factors_;
  std::vector<float> positions_;
  // Empty while the ids run consecutively from first_.
  std::vector<Element> ids_;
  unsigned first_ = 0;
  // The graph whose elements the entries are, by Graph::uniqueId() (0: none,
  // or entries appended one by one), and its count of changes of them then.
  std::uint64_t sourceGraph_ = 0;
  std::uint64_t sourceChanges_ = 0;
};

extern template class MetricSpeeds<omx::node>;
extern template class MetricSpeeds<omx::edge>;

// Refills nodes and edges with one entry per element of graph, at running
// position 0, whose factor places the element's metric between the metric's
// least and greatest value on [0.1, 1.0]. The nodes' metric is the double
// property nodesMetric; the edges' is edgesMetric, or with useDifference the
// absolute difference of the nodes' metric at their two ends (from 0 to the
// spread of the nodes' metric). A name that is empty, that the graph lacks or
// that is not a double property, and a metric of equal values, give factor
// 1.0 to every element that depends on it. Adds nothing to the graph.
void rebuildMetricSpeeds(const omx::Graph& graph, const std::string& nodesMetric,
                         const std::string& edgesMetric, bool useDifference,
                         MetricSpeeds<omx::node>& nodes, MetricSpeeds<omx::edge>& edges);
