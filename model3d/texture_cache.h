// The textures of a scene's image files, by a short key: the file name
// without folder and extension, in lower case, so the draw path finds a
// material's texture from the image base name alone. Entries are counted so
// that the texture slot can release the texture it added.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class qnTexture;

class qn3D_TextureCache {
 public:
  struct Entry {
    int use_count = 0;
    std::unique_ptr<qnTexture> texture;
    uint32_t width = 0, height = 0;
  };

  qn3D_TextureCache();
  ~qn3D_TextureCache();
  qn3D_TextureCache(const qn3D_TextureCache&) = delete;
  qn3D_TextureCache& operator=(const qn3D_TextureCache&) = delete;

  static std::string KeyOf(const char* path);
  // 1 when the key is counted up or the picture was loaded into a texture;
  // 0 (nothing stored) when it cannot be loaded.
  int Add(const char* path);
  // The remaining count; 0 when not found or when the texture was deleted.
  int Release(const char* path);
  qnTexture* Lookup(const char* path) const;
  const Entry* Find(const char* path) const;
  size_t size() const { return entries_.size(); }

 private:
  std::map<std::string, Entry> entries_;
};
