#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace omx::viewer {

// Ids, as bytes, numbered 0, 1, ... in the order they were first added and
// found again by their bytes in one open-addressing table: a lookup is a
// hash and, mostly, one probe, and an id costs no allocation of its own
// (the bytes of all of them are kept end to end). The readers' table of
// node ids.
class IdTable {
public:
  static constexpr unsigned None = UINT_MAX;

  // The number of id, None when it was never added.
  unsigned find(std::string_view id) const { return find(id, hashOf(id)); }
  // The same with the id's hashOf(). Finds only read the table: several
  // threads may find at once while none inserts.
  unsigned find(std::string_view id, std::uint32_t hash) const;
  // The number of id, the next one when it is new (*added says which, when
  // not null).
  unsigned insert(std::string_view id, bool* added = nullptr) { return insert(id, hashOf(id), added); }
  // The same with the id's hashOf(), for a reader that hashed it already
  // to announce it (prefetch).
  unsigned insert(std::string_view id, std::uint32_t hash, bool* added = nullptr);
  std::size_t size() const { return starts_.size() - 1; }
  // The bytes of the id numbered index (< size()); valid until the next insert.
  std::string_view id(unsigned index) const {
    return std::string_view(bytes_.data() + starts_[index], starts_[index + 1] - starts_[index]);
  }
  // Room for count ids without the table growing.
  void reserve(std::size_t count);
  // Starts bringing in the slot where id's lookup begins: a reader that
  // knows its next ids a few records ahead overlaps their misses of a large
  // table instead of waiting for each in turn. Only a hint.
  void prefetch(std::string_view id) const { prefetch(hashOf(id)); }
  void prefetch(std::uint32_t hash) const {
    // No test of an empty table, and the address worked out as a number:
    // GCC drops a prefetch behind such a test. A prefetch never faults,
    // so the stray address of an empty table costs nothing.
    const std::uintptr_t at =
        reinterpret_cast<std::uintptr_t>(slots_.data()) + (hash & (slots_.size() - 1)) * sizeof(Slot);
    __builtin_prefetch(reinterpret_cast<const void*>(at));
  }
  // The hash that a lookup of id starts from.
  static std::uint32_t hashOf(std::string_view id);

private:
  // An id of up to 7 bytes is kept in its slot too, with its size, so that
  // finding it reads the slot alone: one cache line, not three.
  struct Slot {
    std::uint32_t hash = 0;
    unsigned index = None;
    std::uint64_t packed = 0;
  };
  static constexpr std::uint64_t Long = ~std::uint64_t(0); // packed of a longer id
  static std::uint64_t pack(std::string_view id);
  bool matches(const Slot& slot, std::uint32_t hash, std::uint64_t packed, std::string_view id) const {
    return slot.hash == hash && slot.packed == packed && (packed != Long || this->id(slot.index) == id);
  }
  void rehash(std::size_t slots);

  std::string bytes_;
  std::vector<std::size_t> starts_{0};
  std::vector<Slot> slots_;
};

} // namespace omx::viewer
