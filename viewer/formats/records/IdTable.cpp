/*
 * Maps byte strings to dense numbers through linear probing over a power-of-two slot array. Both
 * lookup and insertion start at the hash's low bits and walk until a match or an empty slot. Slots
 * hold only numbers and hashes, while the bytes go into one shared string, so growth moves slots
 * and leaves numbers unchanged.
 */
#include "IdTable.h"

#include <algorithm>
#include <functional>

namespace omx::viewer {

std::uint32_t IdTable::hashOf(std::string_view id) {
  const std::size_t h = std::hash<std::string_view>()(id);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::uint64_t IdTable::pack(std::string_view id) {
  // The size sits in the top byte, at most 7, so no short id packs to Long. "n1" gives
  // 0x020000000000316E.
  if (id.size() > 7)
    return Long;
  std::uint64_t packed = static_cast<std::uint64_t>(id.size()) << 56;
  for (std::size_t i = 0; i < id.size(); ++i)
    packed |= static_cast<std::uint64_t>(static_cast<unsigned char>(id[i])) << (8 * i);
  return packed;
}

unsigned IdTable::find(std::string_view id, std::uint32_t hash) const {
  if (slots_.empty())
    return None;
  const std::uint64_t packed = pack(id);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.index == None)
      return None;
    if (matches(slot, hash, packed, id))
      return slot.index;
  }
}

unsigned IdTable::insert(std::string_view id, std::uint32_t hash, bool* added) {
  // At most three quarters full, so that probes stay short.
  if (4 * (size() + 1) > 3 * slots_.size())
    rehash(std::max<std::size_t>(64, 2 * slots_.size()));
  const std::uint64_t packed = pack(id);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.index == None)
      break;
    if (matches(slot, hash, packed, id)) {
      if (added)
        *added = false;
      return slot.index;
    }
  }
  // The number equals size() before starts_ grows, so the slot must be filled first.
  const auto index = static_cast<unsigned>(size());
  slots_[at] = {hash, index, packed};
  bytes_.append(id.data(), id.size());
  starts_.push_back(bytes_.size());
  if (added)
    *added = true;
  return index;
}

void IdTable::reserve(std::size_t count) {
  // For 100 ids, 128 slots fall short (384 < 400), so 256 are made.
  std::size_t slots = 64;
  while (3 * slots < 4 * count)
    slots *= 2;
  if (slots > slots_.size())
    rehash(slots);
}

void IdTable::rehash(std::size_t slots) {
  std::vector<Slot> old(slots, Slot());
  old.swap(slots_);
  const std::size_t mask = slots - 1;
  for (const Slot& slot : old) {
    if (slot.index == None)
      continue;
    // Stored ids are distinct, so their saved hashes suffice and no bytes are compared.
    std::size_t at = slot.hash & mask;
    while (slots_[at].index != None)
      at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

} // namespace omx::viewer
