// The picture in main memory: a pixel block with its geometry and the
// placement data the picture formats carry (canvas, offset, base point, ats
// points). Codec classes derive from it and override the virtual operations.
//
// Pixel formats, little-endian inside a pixel:
//   2 bytes  A4R4G4B4: byte 0 = G<<4 | B, byte 1 = A<<4 | R
//   3 bytes  B, G, R (no alpha)
//   4 bytes  B, G, R, A (not premultiplied; 255 opaque)
// Rows run top-down; offsets and points count from the canvas's top-left corner.
#pragma once

#include <cstdint>
#include <map>

#include "graphics/image_rect.h"

struct qnSharedBufferRef;

// Limits every pixel block obeys, whatever sizes a file or a script asks for.
inline constexpr uint32_t kImageMaxSide = 16384;
inline constexpr uint64_t kImageMaxBytes = 256ull << 20;

// Five 32-bit values; the first two are a point x, y on the canvas.
struct qnAtsRecord {
  int32_t v[5] = {0, 0, 0, 0, 0};
};
static_assert(sizeof(qnAtsRecord) == 20);

enum qnImageTransparency : uint32_t {
  kTransparencyUnknown = 0,
  kTransparencyNone = 1,  // no pixel below alpha 255
  kTransparencySome = 2,
};

class qnImage {
 public:
  qnImage() = default;
  qnImage(const qnImage&) = delete;
  qnImage& operator=(const qnImage&) = delete;
  virtual ~qnImage();

  // ---- virtual operations (codec classes override the last three) ----
  // Releases the pixels and the ats map; with bit 0 of flag set also frees the object.
  virtual void Delete(int flag);
  // Decodes the frame with that id from encoded bytes; 1/0. The base decodes nothing.
  virtual int Decode(const qnSharedBufferRef& source, uint32_t frame_id);
  // Decodes the index-th frame and reports its id; 1/0.
  virtual int DecodeByIndex(const qnSharedBufferRef& source, uint32_t index, uint32_t* out_frame_id);
  // Writes the image in the codec's format into a buffer the codec allocates; 1/0.
  virtual int Encode(qnSharedBufferRef* dest, uint32_t frame_id, int32_t base_x, int32_t base_y, int clear_flag);

  // ---- reference count of the image object (a handle holds one) ----
  void AddRef() { ++ref_count; }
  // Drops one reference; at 0 or below the image deletes itself.
  void Release();

  // ---- pixel block ----
  // A zero-filled block; stride = width * bpp rounded up to 4. Canvas, offset
  // and base point are kept. 0 for a depth other than 2, 3, 4 or a size past the limits.
  int Allocate(uint32_t w, uint32_t h, uint32_t bytes_per_pixel);
  // Keeps the block when it holds at least size bytes, else an uninitialised new one.
  uint8_t* EnsurePixelBlock(uint64_t size);
  // Shares the other's block (one more reference on it) and its geometry.
  int SharePixelsOf(const qnImage& other);
  // Deep copy of the block and the geometry; the ats map is not copied.
  int CopyPixelsFrom(const qnImage& other);
  // A copy of a region of the other image, clipped to it.
  int CopyRegion(const qnImage& other, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
  // Replaces the block by a new one the caller filled (takes the caller's reference).
  void AdoptPixels(uint8_t* block, uint32_t w, uint32_t h, uint32_t bytes_per_pixel, uint32_t new_stride,
                   uint32_t block_size);
  void ReleasePixels();
  // Size, stride, depth, canvas (0 read as the size), offset and transparency
  // of the other image; the valid rectangle becomes the whole image.
  void TakeGeometryOf(const qnImage& other);

  // ---- placement ----
  // Canvas size with 0 (or less) read as the image size.
  int32_t EffectiveCanvasWidth() const { return canvas_width > 0 ? canvas_width : static_cast<int32_t>(width); }
  int32_t EffectiveCanvasHeight() const { return canvas_height > 0 ? canvas_height : static_cast<int32_t>(height); }
  int HasTransparency();
  void ClearTransparentRgb();
  int SetValidRect(const qnRect& rect);
  // A canvas rectangle met with the image's placed rectangle, in image coordinates.
  static int ClipCanvasRect(const qnRect& rect, const qnImage& image, qnRect* out);

  // ---- ats records ----
  void SetAtsRecord(uint16_t id, const qnAtsRecord& record);
  // Copies the record (when out is given) and returns 20; 0 when absent.
  int GetAtsRecord(uint16_t id, qnAtsRecord* out) const;
  void CopyAtsRecords(const qnImage& other);
  void FreeAtsMap();
  // Applies f(x, y) to the point of every record (geometry operations move them).
  template <typename F>
  void ForEachAtsPoint(F&& f) {
    if (!ats) return;
    for (auto& [id, rec] : *ats) f(rec.v[0], rec.v[1]);
  }
  size_t AtsCount() const { return ats ? ats->size() : 0; }

  // ---- pixel reads and writes ----
  uint8_t* PixelAddress(uint32_t x, uint32_t y) const { return pixels + uint64_t(y) * stride + uint64_t(x) * bpp; }
  // ARGB of the pixel at canvas (x, y); 0 outside or without pixels.
  uint32_t GetCanvasPixel(int32_t canvas_x, int32_t canvas_y) const;
  uint32_t GetPixelChannel(int32_t x, int32_t y, int channel) const;
  void SetPixelChannel(uint32_t value, int32_t y, int32_t x, int channel);

  // ---- operations on the picture (image_ops_*.cpp) ----
  int ToGrayscale();
  int ToSepia();
  int InvertColors();
  int MultiplyColor(uint32_t argb);
  int ScaleChannels(uint32_t red_percent, uint32_t green_percent, uint32_t blue_percent);
  int MakeOpaque();
  int ConvertTo32();
  int FlattenOnWhite();
  int FlipRows();
  int Mirror(int horizontal);
  int Rotate(int degrees);
  int Crop(const qnRect& rect);
  int GrowWithinCanvas(int32_t left, int32_t right, int32_t top, int32_t bottom);
  int ScaleToCanvasSize(int32_t new_canvas_width, int32_t new_canvas_height);
  int GetOpaqueBounds(qnRect* out) const;
  int Blur24(int32_t horizontal_radius, int32_t vertical_radius);
  int Blur32(int32_t horizontal_radius, int32_t vertical_radius);
  int FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb);
  static int CopyRectTo(const qnImage& source, qnImage& dest, int32_t dest_x, int32_t dest_y, int32_t source_x,
                        int32_t source_y, int32_t w, int32_t h);
  // Places the image on a canvas-sized block (see image_handle.h); 1/0.
  int ExpandToCanvasInto(qnImage& out) const;

  // ---- fields ----
  uint32_t width = 0, height = 0;
  uint8_t* pixels = nullptr;  // data of a shared buffer
  uint32_t byte_size = 0;
  uint32_t stride = 0;
  uint32_t bpp = 0;  // bytes per pixel: 2, 3 or 4
  int32_t canvas_width = 0, canvas_height = 0;
  uint32_t offset_x = 0, offset_y = 0;
  uint32_t transparency = kTransparencyUnknown;
  int32_t base_x = 0, base_y = 0;
  qnRect valid_rect{0, 0, 0, 0};
  std::map<uint16_t, qnAtsRecord>* ats = nullptr;
  // A word scripts store on a picture (layer data); the imaging code never reads it.
  uint32_t script_word = 0;
  int32_t ref_count = 1;
  uint32_t cptype = 0;
};

// Row stride for a width and depth: rounded up to a multiple of 4; 64-bit so
// that header sizes cannot wrap it.
inline uint64_t ImageStride(uint64_t w, uint64_t bytes_per_pixel) { return (w * bytes_per_pixel + 3) & ~uint64_t(3); }

// True when a w x h block of that depth stays within the image limits.
bool ImageSizeAllowed(uint64_t w, uint64_t h, uint64_t bytes_per_pixel);
