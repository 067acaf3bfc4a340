// Script-visible handles: scripts keep engine objects as 32-bit words, so an
// object is never handed out by its address. Each object gets a nonzero id
// from this table; the id carries a slot index, a generation that changes each
// time the slot is reused, and the object's type. A stale id (its object was
// released), an id of another type, or any other word resolves to nothing,
// which natives treat exactly like the handle 0.
//
// Ids stay below bit 31 so that a handle never looks negative to a script
// (natives answer -1 for failures in several families).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/os/sync.h"

namespace qn {

// Object kinds that scripts hold handles of. Numbers are internal (never
// stored in files), but stay stable to keep ids readable in logs.
enum class HandleType : uint8_t {
  kNone = 0,
  kImage,
  kSceneData,
  kNameList,
  kTable,
  kXmlDocument,
  kSaveContainer,
  kScriptObjectSet,
  kDictionary,
  kImageBuffer,
  kOther,
  kFileHolder,  // a qnSharedBufferRef holding a whole file read for the script
  kScriptFile,  // a qnFileBase a script opened by name (natives 29-32)
  kSeenImageTable,
  kSceneReader,      // a std::shared_ptr<qnSceneReader> (natives 323-338, 608)
  kSceneHistory,     // a qnSceneHistory (natives 379-384)
  kMahjongScript,    // a script's interface to the mahjong game
  kMotionSavedForm,  // a qnMotionSavedForm: a motion set's saved form (natives 315-317)
  kNameTable,        // a qnNameTable (natives 289-293)
};

class HandleTable {
 public:
  static constexpr uint32_t kIndexBits = 20;
  static constexpr uint32_t kMaxSlots = (1u << kIndexBits) - 1;  // index 0 is never used
  static constexpr uint32_t kGenerationBits = 11;

  HandleTable() = default;
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // A new id for the object; 0 for a null object, kNone, or a full table.
  uint32_t Add(HandleType type, void* object);
  // The object of a live id of that type, else null.
  void* Find(uint32_t id, HandleType type) const;
  template <typename T>
  T* Get(uint32_t id, HandleType type) const {
    return static_cast<T*>(Find(id, type));
  }
  // Releases the id and answers its object (the caller destroys it), or null
  // when the id is not live with that type; the id then resolves to nothing.
  void* Remove(uint32_t id, HandleType type);
  // Live ids.
  uint32_t Count() const;

  // The table that natives share.
  static HandleTable& Global();

 private:
  struct Slot {
    void* object = nullptr;
    HandleType type = HandleType::kNone;
    uint16_t generation = 1;
  };
  static uint32_t MakeId(uint32_t index, uint16_t generation) { return (uint32_t{generation} << kIndexBits) | index; }
  const Slot* Live(uint32_t id, HandleType type) const;

  mutable pf::CriticalSection lock_;
  std::vector<Slot> slots_ = std::vector<Slot>(1);  // slot 0 unused, so no id is 0
  std::deque<uint32_t> free_;
  uint32_t live_ = 0;
};

}  // namespace qn
