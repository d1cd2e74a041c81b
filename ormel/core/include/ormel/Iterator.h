#pragma once

namespace omx {

// A forward iteration over nodes, edges or names. Whoever receives an
// iterator deletes it. Changing the graph that an iterator walks invalidates it.
template <typename T>
class Iterator {
public:
  virtual ~Iterator() = default;
  virtual bool hasNext() = 0;
  // The next item; only valid while hasNext() is true.
  virtual T next() = 0;
};

} // namespace omx
