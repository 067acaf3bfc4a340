/*
 * Keeps tagged chunks of data back to back in one growing memory area and turns that area into a
 * flat image and back. Each chunk is a little-endian tag, a little-endian size and then the data;
 * appends go to the end, while lookups and removals walk from the start by the sizes. The area's
 * capacity stays above its used bytes, which Grow relies on. Operations that replace the whole
 * area build the new one first, so a failure leaves the old contents in place.
 */
#include "core/save_container.h"

#include <cstring>

#include "core/shared_buffer.h"
#include "core/util_bytes.h"

namespace {

// The capacity an area of `used` bytes gets when it is made from data:
// always free room behind the used bytes.
uint32_t CapacityFor(uint32_t used) { return (used / kSaveAreaStep + 1) * kSaveAreaStep; }

qnSaveContainer::Area* NewArea(uint32_t capacity, uint32_t user_value) {
  auto* data = static_cast<uint8_t*>(qn::AllocSharedBuffer(capacity));
  if (!data) return nullptr;
  return new qnSaveContainer::Area{data, capacity, 0, user_value};
}

void FreeArea(qnSaveContainer::Area* area) {
  if (!area) return;
  qn::ReleaseSharedBuffer(area->data);
  delete area;
}

}  // namespace

// area_ stays null when the allocation fails, so the other methods test it before use.
qnSaveContainer::qnSaveContainer(uint32_t user_value) { area_ = NewArea(kSaveAreaStep, user_value); }

void qnSaveContainer::Destroy() {
  FreeArea(area_);
  area_ = nullptr;
}

// The user value survives, and a container emptied by Destroy gets an area again.
void qnSaveContainer::Clear() {
  uint32_t user_value = GetUserValue();
  Area* fresh = NewArea(kSaveAreaStep, user_value);
  if (!fresh) return;
  FreeArea(area_);
  area_ = fresh;
}

// Needs a non-null area_. With a step of 100, going from 90 used bytes to 120 crosses one boundary
// and adds 100 to the capacity; reaching exactly 100 does so too, which keeps room free behind the
// data.
bool qnSaveContainer::Grow(uint64_t needed_used) {
  // One step of room per step boundary crossed, as the area always grew.
  uint64_t steps = needed_used / kSaveAreaStep - area_->used / kSaveAreaStep;
  if (steps == 0) return true;
  uint64_t capacity = area_->capacity + steps * kSaveAreaStep;
  if (capacity > qn::kSharedBufferMaxSize) return false;
  auto* data = static_cast<uint8_t*>(qn::AllocSharedBuffer(capacity));
  if (!data) return false;
  std::memcpy(data, area_->data, area_->capacity);
  // Pointers handed out by FindChunk no longer point into the container after this.
  qn::ReleaseSharedBuffer(area_->data);
  area_->data = data;
  area_->capacity = static_cast<uint32_t>(capacity);
  return true;
}

int64_t qnSaveContainer::AppendBytes(const void* bytes, uint32_t n) {
  if (!area_ || (n && !bytes)) return -1;
  // The sum is 64-bit so that a large n cannot wrap past the limit check.
  uint64_t needed = static_cast<uint64_t>(area_->used) + n;
  if (needed > kSaveAreaMaxUsed || !Grow(needed)) return -1;
  if (n) std::memcpy(area_->data + area_->used, bytes, n);
  area_->used = static_cast<uint32_t>(needed);
  return area_->used;
}

int32_t qnSaveContainer::AppendChunk(uint32_t tag, const void* data, uint32_t n) {
  if (!area_ || (n && !data)) return 0;
  // Header and data go in together or not at all.
  if (static_cast<uint64_t>(area_->used) + 8 + n > kSaveAreaMaxUsed) return 0;
  uint8_t header[8];
  StoreLe32(header, tag);
  StoreLe32(header + 4, n);
  if (AppendBytes(header, 8) < 0) return 0;
  if (AppendBytes(data, n) < 0) {
    // The limit was checked above, so only a failed growth leads here; the header just written is
    // taken back, or later walks would read a chunk without its data.
    area_->used -= 8;
    return 0;
  }
  return 1;
}

// The first match wins, as AppendChunk does not look for duplicates. The result points into the
// area itself, and out_size is left untouched when nothing is found.
const uint8_t* qnSaveContainer::FindChunk(uint32_t tag, uint32_t* out_size) const {
  if (!area_) return nullptr;
  uint64_t offset = 0;
  while (offset + 8 <= area_->used) {
    const uint8_t* chunk = area_->data + offset;
    uint32_t n = LoadLe32(chunk + 4);
    // A size from file data that runs past the used bytes ends the walk.
    if (n > area_->used - offset - 8) return nullptr;
    if (LoadLe32(chunk) == tag) {
      if (out_size) *out_size = n;
      return chunk + 8;
    }
    // Chunks with 4 and 10 data bytes start at 0 and 12, and the walk ends at 30.
    offset += 8 + static_cast<uint64_t>(n);
  }
  return nullptr;
}

bool qnSaveContainer::ChunksAreWhole() const {
  if (!area_) return false;
  uint64_t offset = 0;
  while (offset + 8 <= area_->used) {
    const uint32_t n = LoadLe32(area_->data + offset + 4);
    if (n > area_->used - offset - 8) return false;
    offset += 8 + static_cast<uint64_t>(n);
  }
  // One to seven bytes left over are too few for a header and make this false; an empty area
  // counts as whole.
  return offset == area_->used;
}

void qnSaveContainer::RemoveChunk(uint32_t tag) {
  if (!area_) return;
  uint64_t offset = 0;
  while (offset + 8 <= area_->used) {
    uint8_t* chunk = area_->data + offset;
    uint32_t n = LoadLe32(chunk + 4);
    if (n > area_->used - offset - 8) return;
    uint64_t length = 8 + static_cast<uint64_t>(n);
    if (LoadLe32(chunk) == tag) {
      // The ranges may overlap, hence memmove. Removing the first 12 of 30 bytes moves 18 down to
      // the start; the capacity stays as it was.
      std::memmove(chunk, chunk + length, area_->used - offset - length);
      area_->used -= static_cast<uint32_t>(length);
      return;
    }
    offset += length;
  }
}

// With a null buffer it only returns the size needed, so a caller can ask first, allocate, and
// call again.
uint64_t qnSaveContainer::SaveImage(void* buffer) const {
  uint32_t used = area_ ? area_->used : 0;
  if (buffer && area_) {
    auto* out = static_cast<uint8_t*>(buffer);
    StoreLe32(out, 0);
    StoreLe32(out + 4, area_->capacity);
    StoreLe32(out + 8, area_->used);
    StoreLe32(out + 12, area_->user_value);
    std::memcpy(out + kSaveImageHeaderSize, area_->data, area_->used);
  }
  return static_cast<uint64_t>(used) + kSaveImageHeaderSize;
}

int64_t qnSaveContainer::LoadImage(const void* image, uint64_t length) {
  if (!image) return area_ ? area_->used : 0;
  if (length < kSaveImageHeaderSize) return -1;
  const auto* in = static_cast<const uint8_t*>(image);
  uint32_t image_capacity = LoadLe32(in + 4);
  uint32_t used = LoadLe32(in + 8);
  // The length check above keeps this subtraction from wrapping. Only the byte count is tested
  // here; whether the chunks fit together is for ChunksAreWhole to tell.
  if (used > length - kSaveImageHeaderSize || used > kSaveAreaMaxUsed) return -1;
  // The image's capacity is kept when it is sane; never below what the used bytes need.
  uint32_t capacity = CapacityFor(used);
  if (image_capacity > capacity && image_capacity <= CapacityFor(kSaveAreaMaxUsed)) capacity = image_capacity;
  Area* fresh = NewArea(capacity, LoadLe32(in + 12));
  if (!fresh) return -1;
  std::memcpy(fresh->data, in + kSaveImageHeaderSize, used);
  fresh->used = used;
  FreeArea(area_);
  area_ = fresh;
  return used;
}

int32_t qnSaveContainer::CopyFrom(const qnSaveContainer* other) {
  // Copying a container onto itself succeeds without work if it has an area; a source without one
  // gives 0 and leaves this container alone.
  if (!other || !other->area_ || other == this) return other == this && area_ ? 1 : 0;
  const Area& source = *other->area_;
  Area* fresh = NewArea(source.capacity, source.user_value);
  if (!fresh) return 0;
  std::memcpy(fresh->data, source.data, source.capacity);
  fresh->used = source.used;
  FreeArea(area_);
  area_ = fresh;
  return 1;
}
