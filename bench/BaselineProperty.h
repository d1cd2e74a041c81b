#pragma once

#include <memory>

#include <ormel/Edge.h>
#include <ormel/Node.h>

// The integer property of the straightforward design that the benchmarks
// compare against: one virtual setter call per element, into growing vectors
// indexed by id. Its one implementation lives in another source file, so
// that the compiler cannot see through the virtual calls.
class BaselineProperty {
public:
  virtual ~BaselineProperty() = default;
  virtual void setNodeValue(omx::node n, int value) = 0;
  virtual void setEdgeValue(omx::edge e, int value) = 0;
  virtual int getNodeValue(omx::node n) const = 0;
  virtual int getEdgeValue(omx::edge e) const = 0;

  // A property backed by std::vector<int>, grown on demand; owned by the caller.
  static std::unique_ptr<BaselineProperty> makeVectorBacked();
};
