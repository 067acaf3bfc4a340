// The layer set of an image list: any number of layers (qnSpritePart)
// composed in software into one 32-bit canvas. The canvas is divided into
// rectangles of the texture-tile size; each remembers the part of it that
// changed, only those parts are redrawn from the layers and only they are
// handed on for upload into the screen's tiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "graphics/dirty_rect.h"

class qnImage;
class qnSpritePart;
struct qnImageHandle;
struct qnSharedBufferRef;

// Where a composition hands the changed parts of the canvas: the rectangle
// (x, y, w, h) of the canvas goes to (dest_x, dest_y) of the screen's tile grid.
class qnCanvasUploadTarget {
 public:
  virtual ~qnCanvasUploadTarget() = default;
  virtual void UploadCanvas(const qnImageHandle* canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dest_x,
                            int32_t dest_y) = 0;
};

// Which fields an update of a layer sets besides its spare value and visible flag.
enum qnLayerUpdateBits : uint32_t {
  kLayerUpdateImage = 1,
  kLayerUpdateX = 2,
  kLayerUpdateY = 4,
  kLayerUpdateAlpha = 8,
  kLayerUpdateAll = 15,
};

// A layer's plain settings as the set-layer messages carry them.
struct qnLayerPlacement {
  int32_t x = 0, y = 0;
  int32_t alpha = 255;
  int32_t spare = 0;
  int32_t visible = 0;
};

// A turned and scaled layer's settings.
struct qnLayerTransform {
  float pivot_x = 0, pivot_y = 0;
  float origin_x = 0, origin_y = 0;
  float angle = 0;  // pi is a whole turn
  float scale_x = 1, scale_y = 1;
  int32_t alpha = 255;
  int32_t visible = 0;
};

class qnImageList {
 public:
  // Canvas sides beyond this are refused: a script names the size.
  static constexpr int32_t kMaxCanvasSide = 8192;

  // Null when the canvas size is refused (a side of 0 or less, or above the
  // limit) or the canvas cannot be made. Tile sides of 0 or less make the
  // whole canvas one tile.
  static std::unique_ptr<qnImageList> Create(int32_t width, int32_t height, int32_t tile_width, int32_t tile_height);
  ~qnImageList();
  qnImageList(const qnImageList&) = delete;
  qnImageList& operator=(const qnImageList&) = delete;

  // Create the layer when absent, else update it with every field.
  void SetLayer(qnImage* image, int32_t id, const qnLayerPlacement& placement);
  void SetLayerFrames(const qnSharedBufferRef* picture, int32_t id, const qnLayerPlacement& placement);
  void UpdateLayer(int32_t id, qnImage* image, const qnLayerPlacement& placement, uint32_t bits);
  void UpdateLayerFrames(int32_t id, const qnSharedBufferRef* picture, const qnLayerPlacement& placement,
                         uint32_t bits);
  void UpdateTransformedLayer(int32_t id, qnImage* image, const qnLayerTransform& transform);
  int RemoveLayer(int32_t id);
  int SetLayerVisible(int32_t id, int32_t visible);
  int SetLayerClip(int32_t id, const qnRect* rect);
  int SetLayerDepth(int32_t id, int32_t depth);
  // The id of the first layer (by id) showing `image`; 0 when none does.
  int FindLayerByImage(const qnImage* image, int32_t* id) const;
  int LoadLayerAnm(const uint8_t* data, size_t size, int32_t id);
  int PlayLayer(int32_t id, int32_t playing, int32_t time);
  // Destroys every layer; the whole canvas is cleared and marked for redraw.
  void ClearLayers();
  // Redraws and uploads the whole canvas; 1.
  int RedrawAll(qnCanvasUploadTarget* target);
  // Steps every playing animation (by ascending id, which decides the order
  // of random draws) and marks the areas of the layers whose frame changed.
  void StepAll(int32_t time);
  // Redraws the changed areas and hands them (or, for a full upload, the
  // whole canvas) to the target; 1 when something was handed on. Every
  // changed area is forgotten afterwards, with or without a target.
  int Compose(qnCanvasUploadTarget* target, int full_upload);

  void MarkRectDirty(const qnRect& rect);
  void SetOffset(int32_t x, int32_t y) {
    offset_x_ = x;
    offset_y_ = y;
  }

  qnSpritePart* layer(int32_t id) const;
  size_t layer_count() const { return layers_.size(); }
  // Layer ids in drawing order.
  std::vector<int32_t> DrawingOrder() const;
  qnImageHandle* canvas() const { return canvas_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::vector<qnDirtyRect>& tiles() const { return tiles_; }
  void set_background(uint32_t argb) { background_ = argb; }

 private:
  qnImageList() = default;
  static int64_t OrderKey(int32_t depth, int32_t id);
  qnSpritePart* NewLayer(int32_t id);
  void FileLayer(qnSpritePart* part);
  void MarkLayerDirty(qnSpritePart& part);
  void MarkAllDirty();
  // The common update: marks the old area, lets `apply` change the layer, marks the new one.
  template <typename Apply>
  void Update(qnSpritePart& part, const qnLayerPlacement& placement, uint32_t bits, Apply&& apply);
  void DrawLayer(qnSpritePart& part, const qnRect& total);

  std::map<int32_t, std::unique_ptr<qnSpritePart>> layers_;
  std::map<int64_t, qnSpritePart*> order_;
  qnImageHandle* canvas_ = nullptr;
  std::vector<qnDirtyRect> tiles_;
  int32_t columns_ = 0, rows_ = 0;
  int32_t tile_width_ = 0, tile_height_ = 0;
  int32_t offset_x_ = 0, offset_y_ = 0;
  int32_t width_ = 0, height_ = 0;
  uint32_t background_ = 0;
};
