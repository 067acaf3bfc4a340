/*
 * Decodes icon files into top-down B, G, R, A pixels and hands them out as numeric handles. A
 * loader gets the bytes, DecodeIconFile ranks the images in the directory and DecodeDib unpacks
 * the first one that is usable. The result goes into a process-wide table under a mutex, where
 * FindIcon looks it up until DestroyIcon removes it. Built-in icons enter the same table already
 * decoded. A handle of 0 means failure throughout.
 */
#include "platform/ui/icon.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/by_path_files.h"
#include "platform/os/fs_whole_file.h"
#include "platform/ui/resource_store.h"

namespace pf {

namespace {

// No icon file of any use is this large; larger input is refused unread.
constexpr uint64_t kMaxIconFileBytes = 4u << 20;

// Little-endian, without a bounds check: the caller must have made sure the bytes are there.
uint32_t Read16(std::span<const uint8_t> d, uint64_t at) {
  return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8);
}
uint32_t Read32(std::span<const uint8_t> d, uint64_t at) { return Read16(d, at) | (Read16(d, at + 2) << 16); }

// Decodes one image: a device-independent bitmap of the icon's colour rows
// followed by its transparency mask, both bottom-up.
bool DecodeDib(std::span<const uint8_t> d, IconImage& out) {
  if (d.size() < 40) return false;
  const uint64_t header = Read32(d, 0);
  // The header may be longer than 40 bytes, and the palette starts after its full length. An image
  // stored as PNG is turned away here, as its first four bytes read as the length 0x474E5089.
  if (header < 40 || header > d.size()) return false;
  const int32_t width = static_cast<int32_t>(Read32(d, 4));
  const int32_t double_height = static_cast<int32_t>(Read32(d, 8));
  const uint32_t bpp = Read16(d, 14);
  const uint32_t compression = Read32(d, 16);
  const uint32_t colours_used = Read32(d, 32);
  // The stored height counts the colour rows and the mask rows together, so a 32 x 32 icon says 64
  // and an odd value is malformed. Negative heights are refused too. These limits also keep the
  // offsets below small.
  if (width < 1 || width > 256 || double_height < 2 || double_height > 512 || double_height % 2 != 0) return false;
  if (compression != 0) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  const int32_t height = double_height / 2;
  uint64_t palette_entries = 0;
  if (bpp <= 8) {
    // Zero means a full palette, such as 16 entries at 4 bits.
    palette_entries = colours_used != 0 ? colours_used : (1u << bpp);
    if (palette_entries > (1u << bpp)) return false;
  }
  const uint64_t palette_at = header;
  const uint64_t colour_at = palette_at + palette_entries * 4;
  // Rows are padded to 4 bytes. For 32 x 32 at 8 bits with a 40-byte header and 256 colours, the
  // colours start at 1064 in rows of 32 bytes, the mask starts at 2088 in rows of 4, and the end
  // is 2216.
  const uint64_t colour_stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
  const uint64_t mask_at = colour_at + colour_stride * static_cast<uint64_t>(height);
  const uint64_t mask_stride = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
  const uint64_t end = mask_at + mask_stride * static_cast<uint64_t>(height);
  // A 32-bit image may leave its mask out.
  const bool has_mask = end <= d.size();
  // The colour rows must be complete in every case, since the loop below reads them without
  // further checks.
  if (mask_at > d.size() || (!has_mask && bpp != 32)) return false;

  out.width = width;
  out.height = height;
  out.bgra.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  bool any_alpha = false;
  for (int32_t row = 0; row < height; ++row) {
    // The last stored row is the top one, so the source runs backwards while the output runs down.
    const uint64_t src = colour_at + static_cast<uint64_t>(height - 1 - row) * colour_stride;
    uint8_t* dst = out.bgra.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* px = dst + x * 4;
      if (bpp == 32) {
        const uint64_t at = src + static_cast<uint64_t>(x) * 4;
        px[0] = d[at];
        px[1] = d[at + 1];
        px[2] = d[at + 2];
        px[3] = d[at + 3];
        any_alpha = any_alpha || px[3] != 0;
      } else if (bpp == 24) {
        const uint64_t at = src + static_cast<uint64_t>(x) * 3;
        px[0] = d[at];
        px[1] = d[at + 1];
        px[2] = d[at + 2];
        px[3] = 255;
      } else {
        const uint64_t bit = static_cast<uint64_t>(x) * bpp;
        const uint32_t byte = d[src + bit / 8];
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        const uint32_t shift = 8 - bpp - static_cast<uint32_t>(bit % 8);
        const uint64_t index = (byte >> shift) & ((1u << bpp) - 1);
        // A palette may be shorter than the index range; without this test such an index would
        // read past it into the pixel data.
        if (index >= palette_entries) return false;
        const uint64_t entry = palette_at + index * 4;
        px[0] = d[entry];
        px[1] = d[entry + 1];
        px[2] = d[entry + 2];
        px[3] = 255;
      }
    }
  }
  // The mask makes pixels transparent, unless a 32-bit image carries alpha.
  if (has_mask && !(bpp == 32 && any_alpha)) {
    // A set bit means transparent, with the leftmost pixel in bit 7: x = 10 is bit 5 of byte 1.
    // Only alpha is written, so the colours stay.
    for (int32_t row = 0; row < height; ++row) {
      const uint64_t src = mask_at + static_cast<uint64_t>(height - 1 - row) * mask_stride;
      for (int32_t x = 0; x < width; ++x) {
        const bool transparent = (d[src + static_cast<uint64_t>(x) / 8] >> (7 - x % 8)) & 1;
        out.bgra[(static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3] =
            transparent ? 0 : 255;
      }
    }
  }
  return true;
}

// Handles count up from 1 and are not reused, which leaves 0 free for failure. Entries are shared,
// so an image obtained from FindIcon outlives its removal from the table.
struct IconTable {
  std::mutex mutex;
  std::map<uintptr_t, std::shared_ptr<const IconImage>> icons;
  uintptr_t next = 1;
};

IconTable& Icons() {
  static IconTable table;
  return table;
}

}  // namespace

bool DecodeIconFile(std::span<const uint8_t> file, IconImage& out) {
  if (file.size() < 6 || Read16(file, 0) != 0 || Read16(file, 2) != 1) return false;
  const uint64_t count = Read16(file, 4);
  // Each directory entry takes 16 bytes; this check covers all the reads in the loop below.
  if (6 + count * 16 > file.size()) return false;
  // Best fit for a large icon: the size nearest 32, then the most bits.
  struct Choice {
    uint64_t offset, size;
    int distance, bpp;
  };
  std::vector<Choice> choices;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = 6 + i * 16;
    // The width is a single byte, in which 0 stands for 256.
    const int w = file[at] == 0 ? 256 : file[at];
    const int bpp = static_cast<int>(Read16(file, at + 6));
    const uint64_t size = Read32(file, at + 8);
    const uint64_t offset = Read32(file, at + 12);
    // An entry that is empty or reaches outside the file is passed over, and the others still
    // count.
    if (size == 0 || offset > file.size() || size > file.size() - offset) continue;
    choices.push_back(Choice{offset, size, w > 32 ? w - 32 : 32 - w, bpp});
  }
  // Widths 16 and 48 are equally far from 32, so the one with more bits goes first. Full ties keep
  // the file's order.
  std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.bpp > b.bpp;
  });
  // An image that fails to decode gives way to the next best.
  for (const Choice& c : choices) {
    if (DecodeDib(file.subspan(c.offset, c.size), out)) return true;
  }
  return false;
}

namespace {

// A handle for the icon in a file's bytes, or 0 when they hold none.
uintptr_t LoadIconFromBytes(const std::string& bytes) {
  auto icon = std::make_unique<IconImage>();
  // Decoding is done before the lock is taken, so other threads can use the table meanwhile.
  if (bytes.empty() || !DecodeIconFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, *icon)) return 0;
  std::lock_guard<std::mutex> lock(Icons().mutex);
  const uintptr_t handle = Icons().next++;
  Icons().icons[handle] = std::move(icon);
  return handle;
}

}  // namespace

uintptr_t by_path::LoadIconFromFile(const std::string& host_path, int index) {
  // Only the first icon can be asked for; any other index fails before the file is read.
  if (index != 0) return 0;
  // Whatever stands at its name (a FIFO, a device) is refused unless it is a
  // regular file, without waiting on it.
  std::string bytes;
  if (by_path::ReadWholeFile(host_path, kMaxIconFileBytes, bytes) != WholeFileResult::kOk) return 0;
  return LoadIconFromBytes(bytes);
}

uintptr_t LoadIconFromFileBeneath(const std::string& base, std::string_view below, int index) {
  if (index != 0) return 0;
  std::string bytes;
  if (ReadWholeFileBeneath(base, below, kMaxIconFileBytes, bytes) != WholeFileResult::kOk) return 0;
  return LoadIconFromBytes(bytes);
}

uintptr_t LoadIconResource(int32_t id) {
  const IconImage* built_in = FindIconResource(id);
  if (!built_in) return 0;
  std::lock_guard<std::mutex> lock(Icons().mutex);
  const uintptr_t handle = Icons().next++;
  // The table gets its own copy, so destroying the handle leaves the built-in icon intact. Each
  // call makes a new handle, even for the same id.
  Icons().icons[handle] = std::make_shared<const IconImage>(*built_in);
  return handle;
}

std::shared_ptr<const IconImage> FindIcon(uintptr_t handle) {
  std::lock_guard<std::mutex> lock(Icons().mutex);
  auto it = Icons().icons.find(handle);
  return it == Icons().icons.end() ? nullptr : it->second;
}

void DestroyIcon(uintptr_t handle) {
  std::lock_guard<std::mutex> lock(Icons().mutex);
  // An unknown handle, 0 included, is ignored.
  Icons().icons.erase(handle);
}

}  // namespace pf
