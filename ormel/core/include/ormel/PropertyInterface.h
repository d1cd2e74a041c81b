#pragma once

#include <ormel/CoreExport.h>

#include <string>

namespace omx {

class Graph;

// Base of every property: a named value per node and per edge, bound to a
// graph. A property added to a graph belongs to it; one constructed on its own
// belongs to whoever constructed it.
class ORMEL_CORE_EXPORT PropertyInterface {
public:
  virtual ~PropertyInterface();

  PropertyInterface(const PropertyInterface&) = delete;
  PropertyInterface& operator=(const PropertyInterface&) = delete;

  Graph* getGraph() const { return graph_; }
  const std::string& getName() const { return name_; }
  // "double", "int", "string", "layout", "size" or "color" for the stock types.
  virtual const std::string& getTypename() const = 0;

protected:
  PropertyInterface(Graph* graph, const std::string& name);

private:
  Graph* graph_;
  std::string name_;
};

} // namespace omx
