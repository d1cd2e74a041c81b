#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <ormel/Edge.h>
#include <ormel/Node.h>
#include <ormel/PropertyInterface.h>
#include <ormel/ValueStore.h>

namespace omx {

// A property with a value of type NodeValue per node and EdgeValue per edge.
// Get and set are O(1) and not virtual, so that a loop over a million
// elements costs no call per element; setAll is O(1) as well.
template <typename NodeValue, typename EdgeValue = NodeValue>
class AbstractProperty : public PropertyInterface {
public:
  using NodeValueType = NodeValue;
  using EdgeValueType = EdgeValue;

  const NodeValue& getNodeValue(node n) const { return nodes_.get(n.id); }
  const EdgeValue& getEdgeValue(edge e) const { return edges_.get(e.id); }

  void setNodeValue(node n, const NodeValue& v) {
    nodes_.set(n.id, v);
    ++nodeChanges_;
  }
  void setEdgeValue(edge e, const EdgeValue& v) {
    edges_.set(e.id, v);
    ++edgeChanges_;
  }

  // Sets the nodes (edges) of ids first.id, first.id + 1, ..., count of them,
  // in one call: fill(values, count) gets their values as one array and must
  // write all count of them. The bulk path of a frame step, one call instead
  // of one per element.
  template <typename Fill>
  void setConsecutiveNodeValues(node first, std::size_t count, Fill&& fill) {
    nodes_.setRun(first.id, count, fill);
    ++nodeChanges_;
  }
  template <typename Fill>
  void setConsecutiveEdgeValues(edge first, std::size_t count, Fill&& fill) {
    edges_.setRun(first.id, count, fill);
    ++edgeChanges_;
  }

  // Copies the values of the nodes (edges) of ids first.id, first.id + 1,
  // ..., count of them, into values, which must have room for count: what
  // getNodeValue() (getEdgeValue()) reads for each, in one call. The bulk
  // path of a pass over many elements' values.
  void getConsecutiveNodeValues(node first, std::size_t count, NodeValue* values) const {
    nodes_.getRun(first.id, count, values);
  }
  void getConsecutiveEdgeValues(edge first, std::size_t count, EdgeValue* values) const {
    edges_.getRun(first.id, count, values);
  }

  // Every node (edge) reads v, including those added later, until set on its own.
  void setAllNodeValue(const NodeValue& v) {
    nodes_.setAll(v);
    ++nodeChanges_;
  }
  void setAllEdgeValue(const EdgeValue& v) {
    edges_.setAll(v);
    ++edgeChanges_;
  }

  // What an element that was not set since the last set-all reads.
  const NodeValue& getNodeDefaultValue() const { return nodes_.defaultValue(); }
  const EdgeValue& getEdgeDefaultValue() const { return edges_.defaultValue(); }

  // Counters that grow with every write of node (edge) values; caches of
  // derived figures compare them to know whether they are still current.
  std::uint64_t nodeValueChanges() const { return nodeChanges_; }
  std::uint64_t edgeValueChanges() const { return edgeChanges_; }

protected:
  AbstractProperty(Graph* g, const std::string& name, const NodeValue& nodeDefault,
                   const EdgeValue& edgeDefault)
      : PropertyInterface(g, name), nodes_(nodeDefault), edges_(edgeDefault) {}

private:
  ValueStore<NodeValue> nodes_;
  ValueStore<EdgeValue> edges_;
  std::uint64_t nodeChanges_ = 0;
  std::uint64_t edgeChanges_ = 0;
};

} // namespace omx
