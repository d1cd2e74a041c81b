#pragma once

#include <ormel/CoreExport.h>

#include <cstdint>
#include <map>
#include <string>

#include <ormel/AbstractProperty.h>

namespace omx {

// A double per node and per edge (defaults 0.0), with minima and maxima over a
// graph's elements. The bounds are cached per graph and recomputed only when a
// value of the property or the graph's elements changed since.
class ORMEL_CORE_EXPORT DoubleProperty : public AbstractProperty<double> {
public:
  explicit DoubleProperty(Graph* g, const std::string& name = "");

  const std::string& getTypename() const override;

  // Least and greatest value over the nodes (edges) of g, or of getGraph()
  // when g is null. NaN values are left out; the default value when g has no
  // element, NaN when every value is NaN.
  double getNodeMin(const Graph* g = nullptr) const;
  double getNodeMax(const Graph* g = nullptr) const;
  double getEdgeMin(const Graph* g = nullptr) const;
  double getEdgeMax(const Graph* g = nullptr) const;

private:
  struct Bounds {
    std::uint64_t valueChanges = 0;
    std::uint64_t graphChanges = 0;
    double min = 0.0;
    double max = 0.0;
  };
  const Bounds& nodeBounds(const Graph* g) const;
  const Bounds& edgeBounds(const Graph* g) const;

  // Keyed by Graph::uniqueId(), so that a deleted graph's entry never serves a
  // new graph allocated at the same address.
  mutable std::map<std::uint64_t, Bounds> nodeBounds_;
  mutable std::map<std::uint64_t, Bounds> edgeBounds_;
};

} // namespace omx
