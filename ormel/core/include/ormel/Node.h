#pragma once

#include <climits>

namespace omx {

// Handle of a graph node: its id. A default-constructed handle is invalid.
struct node {
  unsigned id = UINT_MAX;

  node() = default;
  explicit node(unsigned nodeId) : id(nodeId) {}

  bool isValid() const { return id != UINT_MAX; }
  bool operator==(const node& other) const { return id == other.id; }
  bool operator!=(const node& other) const { return id != other.id; }
  bool operator<(const node& other) const { return id < other.id; }
};

} // namespace omx
