/*
 * Keeps a graph's typed values in a TypedGraphBuilder, with the positions beside it in double
 * precision, and builds a new graph from them for each render. One mutex guards both the build and
 * the kept layout.
 */
#include "GraphData.h"

#include <algorithm>

#include "GraphFileFormat.h"

namespace omx::python {

void GraphData::setPosition(unsigned node, const double* coordinates, int count) {
  if (coordinates_.size() <= node) {
    // Grows by half again: with 100 entries, node 100 gives max(101, 150) = 150, so adding nodes
    // one by one seldom reallocates.
    const std::size_t size = std::max<std::size_t>(node + 1, coordinates_.size() * 3 / 2);
    coordinates_.resize(size);
    dimensions_.resize(size, 0);
  }
  // Counted at the first position alone, so replacing one does not count the node twice.
  if (dimensions_[node] == 0)
    ++positioned_;
  std::array<double, 3>& to = coordinates_[node];
  to = {0.0, 0.0, 0.0};
  std::copy_n(coordinates, std::min(count, 3), to.begin());
  dimensions_[node] = static_cast<std::uint8_t>(std::min(count, 3));
  builder_.setPosition(node, coordinates[0], coordinates[1]);
}

std::vector<double> GraphData::position(unsigned node) const {
  if (node >= dimensions_.size() || dimensions_[node] == 0)
    return {};
  return std::vector<double>(coordinates_[node].begin(), coordinates_[node].begin() + dimensions_[node]);
}

bool GraphData::build(viewer::GraphFileContent* content, QString* error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return builder_.build(directed_, content, error);
}

std::vector<QPointF> GraphData::laidOut() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return laidOut_;
}

void GraphData::setLaidOut(std::vector<QPointF> positions) {
  const std::lock_guard<std::mutex> lock(mutex_);
  laidOut_ = std::move(positions);
}

} // namespace omx::python
