#include "graphics/image_cache.h"

#include "core/util_text.h"
#include "graphics/image_handle.h"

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
  auto it = entries_.find(MakeKey(name));
  if (it == entries_.end()) return 0;
  return handle->CopyFrom(*it->second.handle) ? 1 : 0;
}

int qnImageCache::AddImageToCache(const qnImageHandle* handle, const char* name) {
  if (!Enabled() || !handle || !name) return 0;
  std::string key = MakeKey(name);
  if (entries_.count(key)) return TouchCachedImage(key);
  // A handle without a picture is not stored: a later load of the name would
  // be a hit that yields nothing.
  if (!handle->image || !handle->image->pixels) return 0;
  qnImageHandle* copy = qnImageHandle::New();
  if (!copy->CopyFrom(*handle)) {
    qnImageHandle::Release(copy);
    return 0;
  }
  const uint32_t size = copy->image->byte_size;
  EvictCachedImages(size);
  recency_.push_front(key);
  entries_.emplace(std::move(key), Entry{size, copy, recency_.begin()});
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
  auto it = entries_.find(MakeKey(name));
  if (it == entries_.end()) return 0;
  *out = it->second.handle;
  return 1;
}

void qnImageCache::Clear() {
  while (!entries_.empty()) Erase(entries_.begin());
}

void qnImageCache::Erase(std::map<std::string, Entry>::iterator it) {
  bytes_in_use_ -= it->second.size;
  qnImageHandle::Release(it->second.handle);
  recency_.erase(it->second.recency);
  entries_.erase(it);
}
