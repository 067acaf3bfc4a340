// The screen's cache of decoded pictures, keyed by file name without regard
// to letter case and bounded by a budget of decoded pixel bytes. The least
// recently used pictures go first. Game thread only.
//
// Callers may change the pictures they are handed freely, and a change never
// reaches another load. Yet a picture in use is held once, not twice: the
// cache shares its pixel block with at most one holder besides itself (the
// one whose load decoded it, or a later one when nobody else holds it), and
// keeps a fingerprint of the pixels. An entry whose pixels no longer match
// it was changed through that holder: it is dropped when next looked up, and
// the name is decoded from its file again. Any further holder gets a copy.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

struct qnImageHandle;

class qnImageCache {
 public:
  // limit_bytes 0: no cache; every operation then does nothing and loads go
  // straight to the file.
  explicit qnImageCache(uint64_t limit_bytes);
  ~qnImageCache();
  qnImageCache(const qnImageCache&) = delete;
  qnImageCache& operator=(const qnImageCache&) = delete;

  // The budget for a setting in megabytes (APP/imgcache); 0 or less: no cache.
  static uint64_t LimitFromMegabytes(int64_t megabytes);
  // The key of a file name: lower-cased (double-byte characters untouched) plus ":0".
  static std::string MakeKey(const char* name);

  // A new handle (one use, owned by the caller) holding the picture, from
  // the cache or from the file; null when the file cannot be loaded.
  qnImageHandle* LoadImageCached(const char* name);
  // 1 and `handle` holding the cached picture (its block shared when the
  // cache alone holds it, else a copy); 0 when absent, changed since it was
  // stored (the entry is then dropped) or the copy cannot be made.
  int FindCachedImage(const char* name, qnImageHandle* handle);
  // Stores the picture under the name, sharing the handle's pixel block,
  // evicting as the budget needs; a name already present only becomes the
  // most recent. 1 when stored or present; 0 without cache or for a handle
  // without a picture.
  int AddImageToCache(const qnImageHandle* handle, const char* name);
  // Makes the key the most recent; 1 when it is cached.
  int TouchCachedImage(const std::string& key);
  // Evicts from the least recent end while `bytes_needed` plus the bytes in
  // use would not stay below the limit. A picture larger than the limit thus
  // empties the cache (and is still stored by AddImageToCache). 1.
  int EvictCachedImages(uint64_t bytes_needed);
  // 1 and the cache's own handle (not a copy; its recency is not changed);
  // 0 when absent or changed since it was stored (the entry is then
  // dropped). The handle stays valid until the next add, lookup or eviction.
  int PeekCachedImage(qnImageHandle** out, const char* name);
  // Drops every cached picture.
  void Clear();

  bool Enabled() const { return limit_ != 0; }
  uint64_t Limit() const { return limit_; }
  uint64_t BytesInUse() const { return bytes_in_use_; }
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    uint32_t size = 0;  // the cached picture's pixel-block bytes
    qnImageHandle* handle = nullptr;
    uint64_t fingerprint = 0;  // of the pixel block as stored
    std::list<std::string>::iterator recency;
  };
  using EntryIt = std::map<std::string, Entry>::iterator;
  // The entry of the name when its pixels are still those stored; a changed
  // one is dropped.
  EntryIt FindUnchanged(const char* name);
  void Erase(EntryIt it);

  uint64_t limit_ = 0;
  uint64_t bytes_in_use_ = 0;
  std::map<std::string, Entry> entries_;
  // Most recent first. Each entry keeps its place here, so a touch moves it
  // without a search.
  std::list<std::string> recency_;
};
