#include "graphics/image_cache.h"

#include <cstring>

#include "core/shared_buffer.h"
#include "core/util_text.h"
#include "graphics/image_handle.h"

namespace {

// A fingerprint of a pixel block, taken when it is stored and again before
// the cache answers with it: four independent lanes of multiply and rotate
// over 8-byte words (a pass costs about what a copy of the block would), so
// a change of any byte shows.
uint64_t Fingerprint(const qnImage& image) {
  const uint8_t* p = image.pixels;
  const uint64_t n = image.byte_size;
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t lane[4] = {n, n ^ 0x5555, n ^ 0xAAAA, n ^ 0xFFFF};
  uint64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int k = 0; k < 4; ++k) {
      uint64_t w;
      std::memcpy(&w, p + i + 8 * k, 8);
      lane[k] = ((lane[k] ^ w) * kMul);
      lane[k] ^= lane[k] >> 29;
    }
  }
  uint64_t h = lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
  for (; i < n; ++i) h = (h ^ p[i]) * kMul;
  return h ^ (h >> 31);
}

}  // namespace

qnImageCache::qnImageCache(uint64_t limit_bytes) : limit_(limit_bytes) {}

qnImageCache::~qnImageCache() { Clear(); }

uint64_t qnImageCache::LimitFromMegabytes(int64_t megabytes) {
  return megabytes > 0 ? uint64_t(megabytes) * 1048576u : 0;
}

std::string qnImageCache::MakeKey(const char* name) {
  std::string key(name ? name : "");
  qn::StrToLowerSjis(key.data());
  key += ":0";
  return key;
}

qnImageHandle* qnImageCache::LoadImageCached(const char* name) {
  if (!name) return nullptr;
  qnImageHandle* handle = qnImageHandle::New();
  if (!FindCachedImage(name, handle)) {
    if (!handle->LoadFile(name, 0, 0)) {
      qnImageHandle::Release(handle);
      return nullptr;
    }
  }
  AddImageToCache(handle, name);
  return handle;
}

int qnImageCache::FindCachedImage(const char* name, qnImageHandle* handle) {
  if (!Enabled() || !name || !handle) return 0;
  auto it = FindUnchanged(name);
  if (it == entries_.end()) return 0;
  const qnImageHandle& cached = *it->second.handle;
  // One holder besides the cache may share the block; any other gets a copy.
  const bool alone = qn::SharedBufferUseCount(cached.image->pixels) == 1;
  return (alone ? handle->ShareFrom(cached) : handle->CopyFrom(cached)) ? 1 : 0;
}

int qnImageCache::AddImageToCache(const qnImageHandle* handle, const char* name) {
  if (!Enabled() || !handle || !name) return 0;
  std::string key = MakeKey(name);
  if (entries_.count(key)) return TouchCachedImage(key);
  // A handle without a picture is not stored: a later load of the name would
  // be a hit that yields nothing.
  if (!handle->image || !handle->image->pixels) return 0;
  qnImageHandle* shared = qnImageHandle::New();
  shared->ShareFrom(*handle);
  const uint32_t size = shared->image->byte_size;
  EvictCachedImages(size);
  recency_.push_front(key);
  entries_.emplace(std::move(key), Entry{size, shared, Fingerprint(*shared->image), recency_.begin()});
  bytes_in_use_ += size;
  return 1;
}

int qnImageCache::TouchCachedImage(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return 0;
  recency_.splice(recency_.begin(), recency_, it->second.recency);
  return 1;
}

int qnImageCache::EvictCachedImages(uint64_t bytes_needed) {
  while (!recency_.empty() && bytes_needed + bytes_in_use_ >= limit_) Erase(entries_.find(recency_.back()));
  return 1;
}

int qnImageCache::PeekCachedImage(qnImageHandle** out, const char* name) {
  if (!Enabled() || !out || !name) return 0;
  auto it = FindUnchanged(name);
  if (it == entries_.end()) return 0;
  *out = it->second.handle;
  return 1;
}

void qnImageCache::Clear() {
  while (!entries_.empty()) Erase(entries_.begin());
}

qnImageCache::EntryIt qnImageCache::FindUnchanged(const char* name) {
  auto it = entries_.find(MakeKey(name));
  if (it == entries_.end() || Fingerprint(*it->second.handle->image) == it->second.fingerprint) return it;
  Erase(it);
  return entries_.end();
}

void qnImageCache::Erase(EntryIt it) {
  bytes_in_use_ -= it->second.size;
  qnImageHandle::Release(it->second.handle);
  recency_.erase(it->second.recency);
  entries_.erase(it);
}
