// Reference-counted byte blocks from the engine's private heap.
//
// A shared buffer is passed around as the address of its bytes; a 32-bit use
// count sits in the 4 bytes in front of that address, in the same allocation,
// so sharing a block costs one increment.
#pragma once

#include <cstdint>

namespace qn {

// Largest request a shared buffer accepts: the count word must fit in front of
// it without the total wrapping a 32-bit size (sizes come from game files).
inline constexpr uint64_t kSharedBufferMaxSize = 0x7FFFFFFFu - 4u;

// A new block of n bytes (not zeroed) with use count 1; null when the heap
// refuses or n is larger than kSharedBufferMaxSize.
void* AllocSharedBuffer(uint64_t n);

// Null does nothing. A count below 2 frees the block; otherwise the count drops by one.
void ReleaseSharedBuffer(void* p);

// A second owner keeps the block: raises the count in place.
void AddRefSharedBuffer(void* p);

// The use count in front of a block (for owners that must know whether they are alone).
int32_t SharedBufferUseCount(const void* p);

// Test hook: when set, the private heap refuses every allocation.
void SetSharedBufferAllocFailure(bool fail);

}  // namespace qn

// Holder of a shared buffer with its size: the form in which loaders hand whole
// files around. With the not-owned flag set the holder only borrows the block.
struct qnSharedBufferRef {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t capacity = 0;
  uint32_t holder_count = 1;
  uint32_t not_owned = 0;

  // Drops the held block (unless borrowed) and allocates n bytes; owning
  // afterwards. Null on failure, with size and capacity left 0.
  uint8_t* Allocate(uint64_t n);
  // Drops the held block unless borrowed; keeps the not-owned flag.
  void Release();
  // As Release, and clears the not-owned flag.
  void Reset();
  // Borrows a block owned elsewhere.
  void Borrow(uint8_t* bytes, uint32_t n);

  // The record itself comes from general memory; Delete frees it after Release.
  static qnSharedBufferRef* New();
  static void Delete(qnSharedBufferRef* holder);
};
