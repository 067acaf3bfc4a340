#include "core/shared_buffer.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace qn {
namespace {

std::atomic<bool> g_fail_allocations{false};

// The count word; atomic because image blocks are shared with the blitter and
// wallpaper workers. It is kept in a 16-byte header so the bytes that follow
// stay aligned for any pixel type; the count is the last 4 bytes of it.
constexpr size_t kHeader = 16;

std::atomic<int32_t>* CountOf(const void* p) {
  return reinterpret_cast<std::atomic<int32_t>*>(const_cast<char*>(static_cast<const char*>(p)) - 4);
}

}  // namespace

static_assert(sizeof(std::atomic<int32_t>) == 4);

void* AllocSharedBuffer(uint64_t n) {
  if (n > kSharedBufferMaxSize || g_fail_allocations.load(std::memory_order_relaxed)) return nullptr;
  char* block = static_cast<char*>(std::malloc(kHeader + n));
  if (!block) return nullptr;
  void* bytes = block + kHeader;
  new (CountOf(bytes)) std::atomic<int32_t>(1);
  return bytes;
}

void ReleaseSharedBuffer(void* p) {
  if (!p) return;
  std::atomic<int32_t>* count = CountOf(p);
  // Below 2 (also 0 or negative) the block goes: the caller was the last owner.
  int32_t seen = count->load(std::memory_order_acquire);
  while (seen >= 2) {
    if (count->compare_exchange_weak(seen, seen - 1, std::memory_order_acq_rel)) return;
  }
  std::free(static_cast<char*>(p) - kHeader);
}

void AddRefSharedBuffer(void* p) {
  if (p) CountOf(p)->fetch_add(1, std::memory_order_relaxed);
}

int32_t SharedBufferUseCount(const void* p) { return p ? CountOf(p)->load(std::memory_order_acquire) : 0; }

void SetSharedBufferAllocFailure(bool fail) { g_fail_allocations.store(fail); }

}  // namespace qn

uint8_t* qnSharedBufferRef::Allocate(uint64_t n) {
  Release();
  not_owned = 0;
  data = static_cast<uint8_t*>(qn::AllocSharedBuffer(n));
  if (data) size = capacity = static_cast<uint32_t>(n);
  return data;
}

void qnSharedBufferRef::Release() {
  if (!not_owned) qn::ReleaseSharedBuffer(data);
  data = nullptr;
  size = 0;
  capacity = 0;
}

void qnSharedBufferRef::Reset() {
  Release();
  not_owned = 0;
}

void qnSharedBufferRef::Borrow(uint8_t* bytes, uint32_t n) {
  Release();
  data = bytes;
  size = capacity = n;
  not_owned = 1;
}

qnSharedBufferRef* qnSharedBufferRef::New() { return new (std::nothrow) qnSharedBufferRef(); }

void qnSharedBufferRef::Delete(qnSharedBufferRef* holder) {
  if (!holder) return;
  holder->Release();
  delete holder;
}
