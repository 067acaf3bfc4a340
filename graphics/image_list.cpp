/*
 * Composes numbered layers over a background into one canvas image, redrawing only what changed.
 * The canvas is split into a grid of tiles, and each tile gathers its own dirty area. Methods that
 * move, show, hide or replace a layer mark where it was and where it now is. Compose then paints
 * the background in those areas, draws the visible layers in depth order, hands the result to the
 * upload target and empties the tiles. layers_ owns the parts by id, while order_ holds plain
 * pointers to the same parts by depth, so both must change together.
 */
#include "graphics/image_list.h"

#include <algorithm>

#include "graphics/blit_request.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/image_rect.h"
#include "graphics/rotate_blit.h"
#include "graphics/sprite_part.h"

// Gives null when a side is not positive or exceeds kMaxCanvasSide, or when no canvas can be made.
// A tile side of 0 or less becomes the whole canvas side, and a larger one is cut down to it, so
// later divisions by the tile size cannot meet zero.
std::unique_ptr<qnImageList> qnImageList::Create(int32_t width, int32_t height, int32_t tile_width,
                                                 int32_t tile_height) {
  if (width <= 0 || height <= 0 || width > kMaxCanvasSide || height > kMaxCanvasSide) return nullptr;
  std::unique_ptr<qnImageList> list(new qnImageList());
  list->canvas_ = CreateBlankImageHandle(uint32_t(width), uint32_t(height));
  if (!list->canvas_) return nullptr;
  list->width_ = width;
  list->height_ = height;
  list->tile_width_ = tile_width > 0 ? std::min(tile_width, width) : width;
  list->tile_height_ = tile_height > 0 ? std::min(tile_height, height) : height;
  // Rounds up so that a remainder gets its own tile: width 800 with tiles of 256 gives 1055 / 256
  // = 4 columns, and the last tile's limit is cut to 768..800.
  list->columns_ = (width + list->tile_width_ - 1) / list->tile_width_;
  list->rows_ = (height + list->tile_height_ - 1) / list->tile_height_;
  list->tiles_.resize(size_t(list->columns_) * size_t(list->rows_));
  for (int32_t r = 0; r < list->rows_; ++r) {
    for (int32_t c = 0; c < list->columns_; ++c) {
      const qnRect limit{c * list->tile_width_, r * list->tile_height_, std::min(width, (c + 1) * list->tile_width_),
                         std::min(height, (r + 1) * list->tile_height_)};
      list->tiles_[size_t(r) * size_t(list->columns_) + size_t(c)].Reset(limit);
    }
  }
  return list;
}

qnImageList::~qnImageList() {
  // The pointers in order_ go before the parts they point to.
  order_.clear();
  layers_.clear();
  qnImageHandle::ReleaseIfSet(canvas_);
}

// Depth 1 with id -1 gives 2^32 + 4294967295 = 8589934591, one below the 8589934592 of depth 2
// with id 0, so an id can never carry a layer into the next depth. Multiplying also keeps negative
// depths well defined.
int64_t qnImageList::OrderKey(int32_t depth, int32_t id) {
  // Depth in the high half, the id as unsigned in the low half: at equal
  // depth the capture layer (-1) comes after every other id.
  return int64_t{depth} * (int64_t{1} << 32) + int64_t{static_cast<uint32_t>(id)};
}

qnSpritePart* qnImageList::layer(int32_t id) const {
  auto it = layers_.find(id);
  return it == layers_.end() ? nullptr : it->second.get();
}

std::vector<int32_t> qnImageList::DrawingOrder() const {
  std::vector<int32_t> ids;
  for (const auto& [key, part] : order_) ids.push_back(part->id());
  return ids;
}

// The caller holds a bare pointer until FileLayer hands the part to layers_.
qnSpritePart* qnImageList::NewLayer(int32_t id) { return new qnSpritePart(id, width_, height_); }

// Takes ownership of the part. Its depth must already be set, since the key is computed from it,
// and so must its position and visibility, since they decide what is marked dirty.
void qnImageList::FileLayer(qnSpritePart* part) {
  order_[OrderKey(part->depth(), part->id())] = part;
  layers_[part->id()].reset(part);
  if (part->EffectiveVisible()) MarkLayerDirty(*part);
}

void qnImageList::MarkRectDirty(const qnRect& rect) {
  qnRect r;
  // Cutting to the canvas first keeps the tile indexes below from going negative or past the grid.
  if (!IntersectImageRect(rect, qnRect{0, 0, width_, height_}, &r)) return;
  // Only the tiles the rectangle meets; each keeps its own part.
  const int32_t c0 = r.left / tile_width_, c1 = (r.right - 1) / tile_width_;
  const int32_t r0 = r.top / tile_height_, r1 = (r.bottom - 1) / tile_height_;
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t c = c0; c <= c1; ++c) tiles_[size_t(row) * size_t(columns_) + size_t(c)].Add(&r);
}

void qnImageList::MarkLayerDirty(qnSpritePart& part) {
  qnRect r;
  if (IntersectImageRect(part.GetBounds(), part.clip(), &r)) MarkRectDirty(r);
}

void qnImageList::MarkAllDirty() {
  for (qnDirtyRect& tile : tiles_) tile.Add(nullptr);
}

template <typename Apply>
void qnImageList::Update(qnSpritePart& part, const qnLayerPlacement& placement, uint32_t bits, Apply&& apply) {
  if (part.EffectiveVisible()) MarkLayerDirty(part);
  if (bits & kLayerUpdateImage) apply(part);
  if (bits & (kLayerUpdateX | kLayerUpdateY)) part.SetPosition(placement.x, placement.y);
  if (bits & kLayerUpdateAlpha) part.set_alpha(placement.alpha);
  part.set_spare(placement.spare);
  part.set_visible(placement.visible);
  if (placement.visible) MarkLayerDirty(part);
}

void qnImageList::SetLayer(qnImage* image, int32_t id, const qnLayerPlacement& placement) {
  UpdateLayer(id, image, placement, kLayerUpdateAll);
}

void qnImageList::SetLayerFrames(const qnSharedBufferRef* picture, int32_t id, const qnLayerPlacement& placement) {
  UpdateLayerFrames(id, picture, placement, kLayerUpdateAll);
}

void qnImageList::UpdateLayer(int32_t id, qnImage* image, const qnLayerPlacement& placement, uint32_t bits) {
  auto set_image = [image](qnSpritePart& part) { part.SetImage(image); };
  if (qnSpritePart* part = layer(id)) return Update(*part, placement, bits, set_image);
  // A new layer has no earlier state to keep, so the bits are ignored and the whole placement is
  // applied. Filing comes last so that the final bounds are the ones marked.
  qnSpritePart* part = NewLayer(id);
  set_image(*part);
  part->SetPosition(placement.x, placement.y);
  part->set_alpha(placement.alpha);
  part->set_spare(placement.spare);
  part->set_visible(placement.visible);
  FileLayer(part);
}

void qnImageList::UpdateLayerFrames(int32_t id, const qnSharedBufferRef* picture, const qnLayerPlacement& placement,
                                    uint32_t bits) {
  auto load = [picture](qnSpritePart& part) { part.LoadFrames(picture); };
  if (qnSpritePart* part = layer(id)) return Update(*part, placement, bits, load);
  qnSpritePart* part = NewLayer(id);
  load(*part);
  part->SetPosition(placement.x, placement.y);
  part->set_alpha(placement.alpha);
  part->set_spare(placement.spare);
  part->set_visible(placement.visible);
  FileLayer(part);
}

void qnImageList::UpdateTransformedLayer(int32_t id, qnImage* image, const qnLayerTransform& t) {
  qnSpritePart* part = layer(id);
  const bool created = part == nullptr;
  if (created)
    part = NewLayer(id);
  else if (part->EffectiveVisible())
    MarkLayerDirty(*part);
  part->SetImage(image);
  part->set_transformed(1);
  part->SetTransform(t.pivot_x, t.pivot_y, t.angle, t.scale_x, t.scale_y);
  part->set_alpha(t.alpha);
  part->set_visible(t.visible);
  part->SetOrigin(t.origin_x, t.origin_y);
  if (created)
    FileLayer(part);
  else if (t.visible)
    MarkLayerDirty(*part);
}

int qnImageList::RemoveLayer(int32_t id) {
  auto it = layers_.find(id);
  if (it == layers_.end()) return 0;
  qnSpritePart& part = *it->second;
  if (part.EffectiveVisible()) MarkLayerDirty(part);
  // The key needs the part's depth, so order_ is cleaned while layers_ still keeps the part alive.
  order_.erase(OrderKey(part.depth(), id));
  layers_.erase(it);
  return 1;
}

int qnImageList::SetLayerVisible(int32_t id, int32_t visible) {
  qnSpritePart* part = layer(id);
  if (!part) return 0;
  if (part->EffectiveVisible() == (visible != 0)) return 1;
  part->set_visible(visible);
  // Changing visibility does not move the layer, so one marking serves both showing and hiding.
  MarkLayerDirty(*part);
  return 1;
}

int qnImageList::SetLayerClip(int32_t id, const qnRect* rect) {
  qnSpritePart* part = layer(id);
  if (!part) return 0;
  if (!rect) {
    part->SetClip(nullptr);
    return 1;
  }
  if (RectsEqual(*rect, part->clip())) return 1;
  // MarkLayerDirty cuts to the part's current clip, so it has to run once under the old clip and
  // again under the new one to cover pixels that vanish as well as those that appear.
  MarkLayerDirty(*part);
  part->SetClip(rect);
  if (part->EffectiveVisible()) MarkLayerDirty(*part);
  return 1;
}

int qnImageList::SetLayerDepth(int32_t id, int32_t depth) {
  qnSpritePart* part = layer(id);
  if (!part) return 0;
  // The old key is built from the old depth, so the entry must go before set_depth; otherwise it
  // would stay behind under a key nobody can compute again.
  order_.erase(OrderKey(part->depth(), id));
  part->set_depth(depth);
  order_[OrderKey(depth, id)] = part;
  return 1;
}

// Gives the first match in layers_ when several layers share the image, and leaves *id untouched
// when there is none.
int qnImageList::FindLayerByImage(const qnImage* image, int32_t* id) const {
  for (const auto& [layer_id, part] : layers_) {
    if (part->image() == image) {
      *id = layer_id;
      return 1;
    }
  }
  return 0;
}

int qnImageList::LoadLayerAnm(const uint8_t* data, size_t size, int32_t id) {
  qnSpritePart* part = layer(id);
  return part ? part->AttachAnm(data, size) : 0;
}

int qnImageList::PlayLayer(int32_t id, int32_t playing, int32_t time) {
  qnSpritePart* part = layer(id);
  if (!part) return 0;
  part->SetPlaying(playing, time);
  // Starting one layer steps every layer that has an image to the same time, not just this one;
  // stopping steps none.
  if (playing) StepAll(time);
  return 1;
}

void qnImageList::ClearLayers() {
  order_.clear();
  layers_.clear();
  canvas_->image->FillRect(0, 0, width_, height_, background_);
  MarkAllDirty();
}

int qnImageList::RedrawAll(qnCanvasUploadTarget* target) {
  MarkAllDirty();
  Compose(target, 1);
  return 1;
}

void qnImageList::StepAll(int32_t time) {
  for (auto& [id, part] : layers_) {
    if (!part->image()) continue;
    // Copied before the step, which may change the bounds; both the old and the new place then
    // need redrawing.
    const qnRect before = part->GetBounds();
    if (part->Step(time)) {
      MarkRectDirty(before);
      MarkLayerDirty(*part);
    }
  }
}

void qnImageList::DrawLayer(qnSpritePart& part, const qnRect& total) {
  qnImage* img = part.image();
  qnImage* canvas = canvas_->image;
  if (!img || !img->pixels) return;
  const int32_t alpha = part.EffectiveAlpha();
  if (part.transformed()) {
    qnRect area;
    if (!IntersectImageRect(part.clip(), total, &area)) return;
    qnRotateBlitRequest q;
    q.dest_bpp = 4;
    q.dest_pixels = canvas->pixels;
    q.dest_width = width_;
    q.dest_height = height_;
    q.dest_stride = canvas->stride;
    q.position_x = part.pivot_x();
    q.position_y = part.pivot_y();
    q.clip_left = area.left, q.clip_top = area.top, q.clip_right = area.right, q.clip_bottom = area.bottom;
    q.source_bpp = img->bpp;
    q.source_pixels = img->pixels;
    q.source_width = int32_t(img->width);
    q.source_height = int32_t(img->height);
    q.source_stride = img->stride;
    q.opacity = uint32_t(alpha);
    // The origin is moved into the image's own pixels by taking off its offset: origin 100 with
    // offset 30 turns about pixel column 70.
    q.pivot_x = part.origin_x() - float(img->offset_x);
    q.pivot_y = part.origin_y() - float(img->offset_y);
    q.angle = part.angle();
    q.scale_x = part.scale_x();
    q.scale_y = part.scale_y();
    q.blend_mode = img->cptype;
    BlitRotated(q);
    return;
  }
  int32_t dx = 0, dy = 0;
  part.GetDrawOrigin(&dx, &dy);
  const qnRect& valid = img->valid_rect;
  // The offset places the corner of the valid rectangle, not of the whole image. With dx 10,
  // offset 5 and valid columns 2..42, the layer covers 15..55. The sums are 64-bit so that extreme
  // positions cannot overflow before they are cut to the canvas.
  const int64_t left = int64_t{dx} + img->offset_x, top = int64_t{dy} + img->offset_y;
  const int64_t right = left + (int64_t{valid.right} - valid.left), bottom = top + (int64_t{valid.bottom} - valid.top);
  if (right <= 0 || bottom <= 0 || left >= width_ || top >= height_) return;
  const qnRect dest{int32_t(std::max<int64_t>(left, 0)), int32_t(std::max<int64_t>(top, 0)),
                    int32_t(std::min<int64_t>(right, width_)), int32_t(std::min<int64_t>(bottom, height_))};
  // With no transparency and full opacity there is nothing to mix, so a plain copy is enough.
  const bool copy = !img->HasTransparency() && alpha == 255;
  for (const qnDirtyRect& tile : tiles_) {
    // Each blit stays inside the tile's dirty area, where Compose has just laid fresh background.
    // Blending outside it would put the layer on top of pixels that already contain it.
    qnRect part_rect;
    if (tile.IsEmpty() || !IntersectImageRect(dest, tile.area, &part_rect) ||
        !IntersectImageRect(part_rect, part.clip(), &part_rect))
      continue;
    qnBlitRequest q;
    q.dest_bpp = 4;
    q.dest_pixels = canvas->pixels;
    q.dest_width = width_;
    q.dest_height = height_;
    q.dest_x = part_rect.left;
    q.dest_y = part_rect.top;
    q.dest_w = q.source_w = part_rect.right - part_rect.left;
    q.dest_h = q.source_h = part_rect.bottom - part_rect.top;
    q.dest_stride = canvas->stride;
    q.source_bpp = img->bpp;
    q.source_pixels = img->pixels;
    q.source_width = int32_t(img->width);
    q.source_height = int32_t(img->height);
    // Steps into the valid rectangle by as much as was cut off on the left: a piece starting at 20
    // of a layer at 15, with valid.left 2, reads from column 2 + 5 = 7.
    q.source_x = int32_t(valid.left + (part_rect.left - left));
    q.source_y = int32_t(valid.top + (part_rect.top - top));
    q.source_stride = img->stride;
    q.opacity = uint32_t(alpha);
    q.blend_mode = img->cptype;
    if (copy)
      BlitCopy(q);
    else
      BlitBlend(q);
  }
}

// Returns 1 when something was handed to the target, otherwise 0. A full upload sends the whole
// canvas even if no tile is dirty; a null target still composes.
int qnImageList::Compose(qnCanvasUploadTarget* target, int full_upload) {
  qnRect total{0, 0, 0, 0};
  for (const qnDirtyRect& tile : tiles_) {
    if (tile.IsEmpty()) continue;
    const qnRect& a = tile.area;
    canvas_->image->FillRect(a.left, a.top, a.right - a.left, a.bottom - a.top, background_);
    // The first area is taken as it is, since a minimum against the empty 0, 0, 0, 0 would stretch
    // the box to the canvas corner.
    total = RectIsEmpty(total) ? a
                               : qnRect{std::min(total.left, a.left), std::min(total.top, a.top),
                                        std::max(total.right, a.right), std::max(total.bottom, a.bottom)};
  }
  if (!RectIsEmpty(total)) {
    for (auto& [key, part] : order_) {
      if (!part->image() || !part->EffectiveVisible() || part->EffectiveAlpha() == 0) continue;
      DrawLayer(*part, total);
    }
  }
  int handed = 0;
  if (target) {
    if (full_upload) {
      target->UploadCanvas(canvas_, 0, 0, width_, height_, offset_x_, offset_y_);
      handed = 1;
    } else {
      for (const qnDirtyRect& tile : tiles_) {
        if (tile.IsEmpty()) continue;
        const qnRect& a = tile.area;
        target->UploadCanvas(canvas_, a.left, a.top, a.right - a.left, a.bottom - a.top, offset_x_ + a.left,
                             offset_y_ + a.top);
        handed = 1;
      }
    }
  }
  // Emptied last because filling, drawing and uploading all read these areas. This happens without
  // a target too, so those marks do not carry over to a later call.
  for (qnDirtyRect& tile : tiles_) tile.Empty();
  return handed;
}
