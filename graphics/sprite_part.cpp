/*
 * Keeps one layer of a composed picture: the image shown, a map of decoded frames, an optional
 * animation, and the placement from which its bounds follow. LoadFrames fills the map and shows
 * its first entry; Step advances the animation and passes the resulting frame number to
 * SelectFrame, which shows it through SetHandle. The map holds one use of each frame handle and
 * the shown handle holds another, so the two are released separately. Changes of size or placement
 * only mark the bounds stale, and GetBounds works them out on the next request.
 */
#include "graphics/sprite_part.h"

#include <algorithm>
#include <cmath>

#include "core/shared_buffer.h"
#include "core/util_fixed.h"
#include "core/util_number.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/rotate_blit.h"

namespace {

// Positions are summed in 64 bits and brought back through this, so a far-away layer stops at the
// end of the range instead of wrapping round.
int32_t LayerClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

int32_t LayerTruncateToInt32(float value) {
  // Only NaN differs from itself; it becomes 0. The limits below are tested before the cast
  // because converting an out-of-range float is undefined.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

qnSpritePart::qnSpritePart(int32_t id, int32_t canvas_width, int32_t canvas_height)
    : id_(id),
      depth_(id),
      clip_{0, 0, canvas_width, canvas_height},
      canvas_width_(canvas_width),
      canvas_height_(canvas_height) {}

qnSpritePart::~qnSpritePart() {
  DropFrames();
  DropHandle();
}

qnImage* qnSpritePart::image() const { return handle_ ? handle_->image : nullptr; }

qnImageHandle* qnSpritePart::frame_handle(int32_t id) const {
  auto it = frames_.find(id);
  return it == frames_.end() ? nullptr : it->second;
}

void qnSpritePart::DropHandle() {
  qnImageHandle::ReleaseIfSet(handle_);
  handle_ = nullptr;
}

void qnSpritePart::DropFrames() {
  for (auto& [id, handle] : frames_) qnImageHandle::Release(handle);
  frames_.clear();
}

bool qnSpritePart::HandleIsAFrame() const {
  // Handles are compared by address, not by the picture they hold.
  for (const auto& [id, handle] : frames_)
    if (handle == handle_) return true;
  return false;
}

void qnSpritePart::TakeSizeOfHandle() {
  const qnImage* shown = image();
  width_ = shown ? static_cast<int32_t>(shown->width) : 0;
  height_ = shown ? static_cast<int32_t>(shown->height) : 0;
  bounds_stale_ = 1;
}

void qnSpritePart::SetImage(qnImage* image) {
  // The frame map's handle is shared with the map: changing its picture
  // would make that frame show the new image whenever it is selected again.
  if (handle_ && HandleIsAFrame()) DropHandle();
  if (!handle_) handle_ = qnImageHandle::New();
  // Setting the image already held keeps its use count as it is; only a different one replaces the
  // old picture and gains a use.
  if (handle_->image != image) {
    handle_->Clear();
    if (image) image->AddRef();
    handle_->image = image;
  }
  TakeSizeOfHandle();
}

void qnSpritePart::SetHandle(qnImageHandle* handle) {
  // The new use is taken before the old one is given up: if the same handle is passed again and
  // this was its last use, the other order would free it first.
  if (handle) handle->AddRef();
  DropHandle();
  handle_ = handle;
  TakeSizeOfHandle();
}

qnImage* qnSpritePart::SelectFrame(int32_t frame_id) {
  auto it = frames_.find(frame_id);
  // An unknown id changes nothing, and the image returned is then the one already shown.
  if (it != frames_.end()) {
    SetHandle(it->second);
    frame_id_ = frame_id;
    // The picture's own base point serves as origin for each selected frame until SetOrigin has
    // fixed one.
    if (!origin_set_ && image()) {
      origin_x_ = static_cast<float>(image()->base_x);
      origin_y_ = static_cast<float>(image()->base_y);
    }
  }
  return image();
}

int32_t qnSpritePart::LoadFrames(const qnSharedBufferRef* picture) {
  DropHandle();
  DropFrames();
  TakeSizeOfHandle();
  frame_id_ = 0;
  if (!picture) return 0;
  int32_t decoded = 0;
  uint32_t largest = 0;
  for (uint32_t index = 0; index < kMaxFrames; ++index) {
    uint32_t reported = 0;
    qnImageHandle* frame = CreateImageHandleFromMemoryByIndex(*picture, index, &reported);
    // Indexes are tried from 0 until one fails to decode, so a broken frame also ends the list.
    // The count returned includes dropped duplicates: ids 0, 3, 3 give 3 with two frames filed.
    if (!frame) break;
    ++decoded;
    largest = std::max(largest, reported);
    // A second frame under an id already filed is dropped: the first one stays.
    if (!frames_.emplace(static_cast<int32_t>(reported), frame).second) qnImageHandle::Release(frame);
  }
  // An animation attached before the frames learns the largest id here; AttachAnm covers the other
  // order.
  if (animation_) animation_->SetParameter(static_cast<int32_t>(largest));
  if (!frames_.empty()) SelectFrame(frames_.begin()->first);
  return decoded;
}

int qnSpritePart::AttachAnm(const uint8_t* data, size_t size) {
  // The old animation goes before the new data is read, so a failed load leaves the layer with
  // none.
  animation_.reset();
  auto player = std::make_unique<qnAnmPlayer>();
  if (!player->Load(data, size)) return 0;
  uint32_t largest = 0;
  for (const auto& [id, handle] : frames_) largest = std::max(largest, static_cast<uint32_t>(id));
  player->SetParameter(static_cast<int32_t>(largest));
  // The outputs are read at once because visibility, alpha and offsets use them as soon as the
  // animation is attached, before the first Step.
  player->GetOutputs(&animation_output_);
  animation_ = std::move(player);
  bounds_stale_ = 1;
  return 1;
}

int qnSpritePart::Step(int32_t time) {
  if (!animation_ || !playing_ || !animation_->Step(time)) return 0;
  animation_->GetOutputs(&animation_output_);
  SelectFrame(animation_output_.frame);
  // Needed even though SelectFrame may have done it: the offsets can move while the frame id is
  // one the map does not hold.
  bounds_stale_ = 1;
  return 1;
}

void qnSpritePart::SetTransform(float pivot_x, float pivot_y, float angle, float scale_x, float scale_y) {
  pivot_x_ = pivot_x;
  pivot_y_ = pivot_y;
  angle_ = angle;
  scale_x_ = scale_x;
  scale_y_ = scale_y;
  bounds_stale_ = 1;
}

void qnSpritePart::SetClip(const qnRect* rect) {
  // A null, empty or inverted rectangle restores the whole canvas. The bounds do not depend on the
  // clip, so they stay valid.
  if (rect && rect->right > rect->left && rect->bottom > rect->top)
    clip_ = *rect;
  else
    clip_ = qnRect{0, 0, canvas_width_, canvas_height_};
}

void qnSpritePart::SetOrigin(float x, float y) {
  origin_x_ = x;
  origin_y_ = y;
  origin_set_ = 1;
  bounds_stale_ = 1;
}

void qnSpritePart::SetPosition(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
  transformed_ = 0;
  bounds_stale_ = 1;
}

bool qnSpritePart::EffectiveVisible() const { return visible_ != 0 && (!animation_ || animation_output_.visible != 0); }

int32_t qnSpritePart::EffectiveAlpha() const {
  int64_t a = alpha_;
  // The two alphas multiply on a 0..255 scale: 128 and 128 give 16384 / 255 = 64. The product is
  // taken in 64 bits so that large values reach the clamp without overflow.
  if (animation_) a = int64_t{animation_output_.alpha} * alpha_ / 255;
  return static_cast<int32_t>(std::clamp<int64_t>(a, 0, 255));
}

// The picture's own offset is not included here, while ComputeBounds adds it.
void qnSpritePart::GetDrawOrigin(int32_t* x, int32_t* y) const {
  int64_t dx = x_, dy = y_;
  if (animation_) {
    dx += animation_output_.x_offset;
    dy += animation_output_.y_offset;
  }
  *x = LayerClampToInt32(dx - LayerTruncateToInt32(origin_x_));
  *y = LayerClampToInt32(dy - LayerTruncateToInt32(origin_y_));
}

qnRect qnSpritePart::ComputeBounds() const {
  const qnImage* shown = image();
  const int64_t ox = shown ? shown->offset_x : 0, oy = shown ? shown->offset_y : 0;
  // Without a transform the box is plain addition and is not cut to the canvas: x 10, picture
  // offset 2, origin 4 and width 20 give 8 to 28.
  if (!transformed_) {
    int64_t left = x_ + ox - LayerTruncateToInt32(origin_x_), top = y_ + oy - LayerTruncateToInt32(origin_y_);
    if (animation_) {
      left += animation_output_.x_offset;
      top += animation_output_.y_offset;
    }
    return qnRect{LayerClampToInt32(left), LayerClampToInt32(top), LayerClampToInt32(left + width_),
                  LayerClampToInt32(top + height_)};
  }
  int32_t m[9];
  qn::MakeFixedRotationMatrix(m, RotateAngleSteps(angle_), qn::FloatToFixed15(scale_x_), qn::FloatToFixed15(scale_y_));
  // Corners are measured from the origin, so the turn and scale act about that point. They carry
  // 15 fraction bits: one pixel is 32768.
  const int64_t cx = qn::FloatToFixed15(static_cast<float>(ox) - origin_x_);
  const int64_t cy = qn::FloatToFixed15(static_cast<float>(oy) - origin_y_);
  const int64_t w = int64_t{width_} * 32768, h = int64_t{height_} * 32768;
  const int64_t corners[4][2] = {{cx, cy}, {cx + w, cy}, {cx, cy + h}, {cx + w, cy + h}};
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  for (int i = 0; i < 4; ++i) {
    // The transform takes 32-bit values, which at 15 fraction bits reach about 65536 pixels either
    // way; corners beyond that are held at the limit.
    int32_t px = LayerClampToInt32(corners[i][0]), py = LayerClampToInt32(corners[i][1]);
    qn::TransformPointFixed(m, &px, &py);
    // The shift rounds down, not toward zero: -16384, half a pixel left of 0, gives -1.
    const int64_t x = px >> 15, y = py >> 15;
    if (i == 0) {
      // The first corner starts the box; starting from zeros would always pull the point 0, 0 into
      // it.
      left = x, top = y, right = x + 1, bottom = y + 1;
      continue;
    }
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x), bottom = std::max(bottom, y);
  }
  const int64_t pivot_x = LayerTruncateToInt32(pivot_x_), pivot_y = LayerTruncateToInt32(pivot_y_);
  left += pivot_x, right += pivot_x, top += pivot_y, bottom += pivot_y;
  // One pixel is added on each side before cutting to the canvas. A layer wholly outside comes out
  // inverted: 150 to 170 on a canvas 100 wide gives left 149 and right 100, so callers must take
  // right <= left as empty.
  return qnRect{LayerClampToInt32(std::max<int64_t>(left - 1, 0)), LayerClampToInt32(std::max<int64_t>(top - 1, 0)),
                LayerClampToInt32(std::min<int64_t>(right + 1, canvas_width_)),
                LayerClampToInt32(std::min<int64_t>(bottom + 1, canvas_height_))};
}

// The reference is to the cached member, so its contents change when a later call recomputes the
// bounds.
const qnRect& qnSpritePart::GetBounds() {
  if (bounds_stale_) {
    bounds_ = ComputeBounds();
    bounds_stale_ = 0;
  }
  return bounds_;
}
