#pragma once

#include <memory>
#include <vector>

#include <ormel/Iterator.h>

namespace omx::test {

// The items of a framework iterator, which is deleted; plain loops over them
// let a failing check end the test function.
template <typename T>
std::vector<T> items(Iterator<T>* it) {
  std::unique_ptr<Iterator<T>> owned(it);
  std::vector<T> result;
  while (owned->hasNext())
    result.push_back(owned->next());
  return result;
}

} // namespace omx::test
