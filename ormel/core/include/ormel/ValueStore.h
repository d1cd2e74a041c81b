#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace omx {

// The values of one kind of element (nodes or edges) of a property, indexed by
// element id. Reading and writing one value is O(1); setting every value is
// O(1) too: it replaces the default and makes every value written before it
// stale, by moving to a new epoch.
//
// Values and their epoch stamps lie in separate arrays, and the ids from 0 up
// to a bound are known current without looking at their stamps: a run of ids
// written in one call that starts within that prefix only extends it, so the
// writes of a whole frame touch the values alone.
template <typename T>
class ValueStore {
public:
  explicit ValueStore(const T& defaultValue) : default_(defaultValue) {}

  const T& get(unsigned id) const {
    if (id < currentPrefix_ || (id < values_.size() && epochs_[id] == epoch_))
      return values_[id];
    return default_;
  }

  // Ignored for the invalid id (UINT_MAX), which no element has.
  void set(unsigned id, const T& value) {
    if (id >= values_.size()) {
      if (id == UINT_MAX)
        return;
      grow(static_cast<std::size_t>(id) + 1);
    }
    values_[id] = value;
    epochs_[id] = epoch_;
  }

  // Copies what get() reads for each of the ids first, first + 1, ...,
  // count of them, into out, which must have room for count values: one pass
  // over the arrays instead of a call and a bounds check per id. Ids from
  // UINT_MAX on read the default, as get() has them.
  void getRun(unsigned first, std::size_t count, T* out) const {
    std::size_t id = first;
    const std::size_t end = id + count;
    const std::size_t prefixEnd = std::min<std::size_t>(end, currentPrefix_);
    const std::size_t storedEnd = std::min(end, values_.size());
    if (id < prefixEnd) {
      out = std::copy(values_.data() + id, values_.data() + prefixEnd, out);
      id = prefixEnd;
    }
    while (id < storedEnd) {
      // Current stamps come in long stretches: each is copied in one go.
      std::size_t current = id;
      while (current < storedEnd && epochs_[current] == epoch_)
        ++current;
      out = std::copy(values_.data() + id, values_.data() + current, out);
      for (id = current; id < storedEnd && epochs_[id] != epoch_; ++id)
        *out++ = default_;
    }
    std::fill(out, out + (end - id), default_);
  }

  // Sets the ids first, first + 1, ..., first + count - 1 at once: calls
  // fill(values, count) with their values as one array, which fill must
  // write in full. One growth check and one stamp for the whole run instead
  // of one per id. Ids from UINT_MAX on are left out of the run.
  template <typename Fill>
  void setRun(unsigned first, std::size_t count, Fill&& fill) {
    count = std::min<std::size_t>(count, static_cast<std::size_t>(UINT_MAX - first));
    if (count == 0)
      return;
    const std::size_t end = static_cast<std::size_t>(first) + count;
    if (end > values_.size())
      grow(end);
    fill(values_.data() + first, count);
    if (first <= currentPrefix_) {
      currentPrefix_ = std::max(currentPrefix_, static_cast<unsigned>(end));
    } else {
      // Apart from the current prefix: stamped one by one, as single sets are.
      std::fill(epochs_.begin() + first, epochs_.begin() + static_cast<std::ptrdiff_t>(end), epoch_);
    }
  }

  // Every element reads value from now on, until it is set on its own.
  void setAll(const T& value) {
    default_ = value;
    currentPrefix_ = 0;
    if (++epoch_ == 0) {
      // The epoch wrapped: stamps from 2^32 set-alls ago would read as current.
      std::fill(epochs_.begin(), epochs_.end(), 0u);
      epoch_ = 1;
    }
  }

  // The value of every element that was not set since the last setAll.
  const T& defaultValue() const { return default_; }

private:
  void grow(std::size_t size) {
    values_.resize(size);
    epochs_.resize(size, 0u);
  }

  std::vector<T> values_;
  std::vector<std::uint32_t> epochs_; // 0 never matches: a slot nobody wrote is stale
  T default_;
  std::uint32_t epoch_ = 1;
  // Ids below it hold values written since the last setAll, whatever their stamp.
  unsigned currentPrefix_ = 0;
};

} // namespace omx
