#pragma once

#include <climits>
#include <cstdint>
#include <vector>

namespace omx {

// The values of one kind of element (nodes or edges) of a property, indexed by
// element id. Reading and writing one value is O(1); setting every value is
// O(1) too: it replaces the default and makes every value written before it
// stale, by moving to a new epoch.
template <typename T>
class ValueStore {
public:
  explicit ValueStore(const T& defaultValue) : default_(defaultValue) {}

  const T& get(unsigned id) const {
    if (id < slots_.size() && slots_[id].epoch == epoch_)
      return slots_[id].value;
    return default_;
  }

  // Ignored for the invalid id (UINT_MAX), which no element has.
  void set(unsigned id, const T& value) {
    if (id >= slots_.size()) {
      if (id == UINT_MAX)
        return;
      slots_.resize(static_cast<std::size_t>(id) + 1);
    }
    Slot& slot = slots_[id];
    slot.value = value;
    slot.epoch = epoch_;
  }

  // Every element reads value from now on, until it is set on its own.
  void setAll(const T& value) {
    default_ = value;
    if (++epoch_ == 0) {
      // The epoch wrapped: stamps from 2^32 set-alls ago would read as current.
      for (Slot& slot : slots_)
        slot.epoch = 0;
      epoch_ = 1;
    }
  }

  // The value of every element that was not set since the last setAll.
  const T& defaultValue() const { return default_; }

private:
  struct Slot {
    T value{};
    std::uint32_t epoch = 0; // 0 never matches: a slot nobody wrote is stale
  };
  std::vector<Slot> slots_;
  T default_;
  std::uint32_t epoch_ = 1;
};

} // namespace omx
