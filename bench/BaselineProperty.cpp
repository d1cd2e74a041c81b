/*
 * Keeps node and edge values in separate vectors indexed by id, where an element never written
 * reads as 0 whether or not its vector reaches that far.
 */
#include "BaselineProperty.h"

#include <vector>

namespace {

class VectorBackedProperty : public BaselineProperty {
public:
  void setNodeValue(omx::node n, int value) override { write(nodes_, n.id, value); }
  void setEdgeValue(omx::edge e, int value) override { write(edges_, e.id, value); }
  int getNodeValue(omx::node n) const override { return read(nodes_, n.id); }
  int getEdgeValue(omx::edge e) const override { return read(edges_, e.id); }

private:
  static void write(std::vector<int>& values, unsigned id, int value) {
    // Writing id 5 into an empty vector makes it six ints long, the skipped ids zero; later writes
    // up to id 5 don't resize.
    if (id >= values.size())
      values.resize(static_cast<std::size_t>(id) + 1, 0);
    values[id] = value;
  }
  static int read(const std::vector<int>& values, unsigned id) {
    return id < values.size() ? values[id] : 0;
  }

  std::vector<int> nodes_;
  std::vector<int> edges_;
};

} // namespace

std::unique_ptr<BaselineProperty> BaselineProperty::makeVectorBacked() {
  return std::make_unique<VectorBackedProperty>();
}
