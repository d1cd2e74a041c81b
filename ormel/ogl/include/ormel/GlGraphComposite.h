#pragma once

#include <ormel/OglExport.h>

#include <memory>

#include <ormel/GlGraphInputData.h>

namespace omx {

class Graph;

// The drawn graph of a scene: owns the rendering data, one object for the
// composite's whole life, rebound when the graph changes.
class ORMEL_OGL_EXPORT GlGraphComposite {
public:
  explicit GlGraphComposite(Graph* g);
  ~GlGraphComposite();

  GlGraphInputData* getInputData() { return &inputData_; }
  const GlGraphInputData* getInputData() const { return &inputData_; }
  Graph* getGraph() const { return inputData_.getGraph(); }
  void setGraph(Graph* g) { inputData_.setGraph(g); }

private:
  GlGraphInputData inputData_;
};

} // namespace omx
