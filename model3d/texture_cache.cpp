/*
 * Loads image files into textures and shares each texture among all paths that reduce to the same
 * key. Add counts an existing entry up, or decodes the picture, copies it into a new texture and
 * stores it with a count of 1. Release counts down and deletes the entry at zero, so each
 * successful Add needs one Release.
 */
#include "model3d/texture_cache.h"

#include <vector>

#include "core/util_text.h"
#include "graphics/blit_request.h"
#include "graphics/image_handle.h"
#include "graphics/texture.h"
#include "platform/os/game_name_parts.h"

namespace {

// The decoded picture as a texture: 24-bit pictures become 32-bit first;
// 16 and 32 bits are taken as they are, other depths fail.
std::unique_ptr<qnTexture> TextureFromImage(qnImage* image, uint32_t* width, uint32_t* height) {
  if (!image || !image->pixels) return nullptr;
  // bpp counts bytes, so 3 means 24 bits; the texture below is created with bpp * 8 bits.
  if (image->bpp == 3 && !image->ConvertTo32()) return nullptr;
  if (image->bpp != 2 && image->bpp != 4) return nullptr;
  auto texture = std::make_unique<qnTexture>();
  if (!texture->Create(int(image->bpp) * 8, image->width, image->height)) return nullptr;
  qnTextureLock lock;
  if (!texture->Lock(&lock)) return nullptr;
  // The texture is asked for its size rather than assumed to match the picture. Its size describes
  // the destination surface, while the picture's size gives the area copied.
  uint32_t texture_width = 0, texture_height = 0;
  texture->GetSize(&texture_width, &texture_height);
  qnBlitRequest request;
  request.dest_bpp = texture->BytesPerPixel();
  request.dest_pixels = lock.pixels;
  request.dest_width = int32_t(texture_width);
  request.dest_height = int32_t(texture_height);
  request.dest_w = int32_t(image->width);
  request.dest_h = int32_t(image->height);
  request.dest_stride = uint32_t(lock.pitch);
  request.source_bpp = image->bpp;
  request.source_pixels = image->pixels;
  request.source_width = int32_t(image->width);
  request.source_height = int32_t(image->height);
  request.source_w = int32_t(image->width);
  request.source_h = int32_t(image->height);
  request.source_stride = image->stride;
  // The result is kept until after Unlock, so a failed copy also leaves the texture unlocked.
  const int copied = BlitCopy(request);
  texture->Unlock();
  if (!copied) return nullptr;
  *width = image->width;
  *height = image->height;
  return texture;
}

}  // namespace

qn3D_TextureCache::qn3D_TextureCache() = default;
qn3D_TextureCache::~qn3D_TextureCache() = default;

std::string qn3D_TextureCache::KeyOf(const char* path) {
  // Textures are shared by the last part of their name without its ending,
  // spelt in any letter case.
  const std::string_view last_part = pf::GameNameLastPart(path ? path : "");
  return pf::GameNameKey(pf::GameNameWithEnding(last_part, {}));
}

int qn3D_TextureCache::Add(const char* path) {
  if (!path) return 0;
  const std::string key = KeyOf(path);
  auto found = entries_.find(key);
  if (found != entries_.end()) {
    // The full path is not compared: "a/Wall.png" and "b/wall.bmp" share a key, so the second gets
    // the picture loaded first.
    ++found->second.use_count;
    return 1;
  }
  // StrToLowerSjis works in place, so it gets a NUL-terminated copy and the caller's text stays
  // untouched.
  std::vector<char> lower(path, path + std::char_traits<char>::length(path));
  lower.push_back('\0');
  qn::StrToLowerSjis(lower.data());
  qnImageHandle handle;
  Entry entry;
  if (handle.LoadFile(lower.data(), 0, 0)) entry.texture = TextureFromImage(handle.image, &entry.width, &entry.height);
  if (!entry.texture) return 0;
  entry.use_count = 1;
  entries_.emplace(key, std::move(entry));
  return 1;
}

int qn3D_TextureCache::Release(const char* path) {
  auto found = entries_.find(KeyOf(path));
  if (found == entries_.end()) return 0;
  const int count = --found->second.use_count;
  if (count > 0) return count;
  // Erasing destroys the entry and its texture, which is why the count was copied out first.
  entries_.erase(found);
  return count;
}

qnTexture* qn3D_TextureCache::Lookup(const char* path) const {
  const Entry* entry = Find(path);
  return entry ? entry->texture.get() : nullptr;
}

const qn3D_TextureCache::Entry* qn3D_TextureCache::Find(const char* path) const {
  auto found = entries_.find(KeyOf(path));
  return found == entries_.end() ? nullptr : &found->second;
}
