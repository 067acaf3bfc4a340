#include "core/handle_table.h"

#include <mutex>

namespace qn {

namespace {
constexpr uint16_t kGenerationMask = (1u << HandleTable::kGenerationBits) - 1;
}

uint32_t HandleTable::Add(HandleType type, void* object) {
  if (!object || type == HandleType::kNone) return 0;
  std::lock_guard<pf::CriticalSection> hold(lock_);
  uint32_t index;
  if (!free_.empty()) {
    // Oldest freed slot first: a slot's generation then turns over as slowly
    // as the table allows, so a stale id stays dead as long as possible.
    index = free_.front();
    free_.pop_front();
  } else {
    if (slots_.size() > kMaxSlots) return 0;
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.object = object;
  slot.type = type;
  ++live_;
  return MakeId(index, slot.generation);
}

const HandleTable::Slot* HandleTable::Live(uint32_t id, HandleType type) const {
  const uint32_t index = id & kMaxSlots;
  const uint32_t generation = id >> kIndexBits;
  if (index == 0 || index >= slots_.size() || type == HandleType::kNone) return nullptr;
  const Slot& slot = slots_[index];
  if (slot.type != type || slot.generation != generation || !slot.object) return nullptr;
  return &slot;
}

void* HandleTable::Find(uint32_t id, HandleType type) const {
  std::lock_guard<pf::CriticalSection> hold(lock_);
  const Slot* slot = Live(id, type);
  return slot ? slot->object : nullptr;
}

void* HandleTable::Remove(uint32_t id, HandleType type) {
  std::lock_guard<pf::CriticalSection> hold(lock_);
  if (!Live(id, type)) return nullptr;
  const uint32_t index = id & kMaxSlots;
  Slot& slot = slots_[index];
  void* object = slot.object;
  slot.object = nullptr;
  slot.type = HandleType::kNone;
  // Generations run 1..2047; a stale id could match again only after its
  // slot was reused 2047 times.
  slot.generation = static_cast<uint16_t>((slot.generation & kGenerationMask) % kGenerationMask + 1);
  free_.push_back(index);
  --live_;
  return object;
}

uint32_t HandleTable::Count() const {
  std::lock_guard<pf::CriticalSection> hold(lock_);
  return live_;
}

HandleTable& HandleTable::Global() {
  static HandleTable table;
  return table;
}

}  // namespace qn
