#pragma once

#include <climits>

namespace omx {

// Handle of a graph edge: its id. A default-constructed handle is invalid.
struct edge {
  unsigned id = UINT_MAX;

  edge() = default;
  explicit edge(unsigned edgeId) : id(edgeId) {}

  bool isValid() const { return id != UINT_MAX; }
  bool operator==(const edge& other) const { return id == other.id; }
  bool operator!=(const edge& other) const { return id != other.id; }
  bool operator<(const edge& other) const { return id < other.id; }
};

} // namespace omx
