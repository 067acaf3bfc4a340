// One layer of an image list: a picture (a frame of a possibly multi-frame
// image) placed on the list's canvas with alpha, visibility, a clip, an
// optional turn and scale about a pivot, and an optional ANM animation that
// picks the frame and modulates alpha, visibility and offset over time. The
// layer knows the rectangle it covers on the canvas, so the list redraws
// only what changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "core/util_rect.h"
#include "graphics/anm_player.h"

class qnImage;
struct qnImageHandle;
struct qnSharedBufferRef;

class qnSpritePart {
 public:
  // A picture file yields at most this many frames: the decoding loop is
  // driven by the file.
  static constexpr uint32_t kMaxFrames = 65536;

  qnSpritePart(int32_t id, int32_t canvas_width, int32_t canvas_height);
  ~qnSpritePart();
  qnSpritePart(const qnSpritePart&) = delete;
  qnSpritePart& operator=(const qnSpritePart&) = delete;

  // Shows `image` (the layer takes a reference of its own). A handle that
  // belongs to the frame map is never changed in place: the layer then takes
  // a handle of its own, so the frame keeps its picture.
  void SetImage(qnImage* image);
  // Shows the picture of `handle` (one more use of it; null shows nothing).
  void SetHandle(qnImageHandle* handle);
  // Shows the frame with that id when the frame map holds it; the image shown.
  qnImage* SelectFrame(int32_t frame_id);
  // Replaces the frames by those decoded from an encoded picture; the number
  // decoded (0 for null). The smallest id is shown.
  int32_t LoadFrames(const qnSharedBufferRef* picture);
  // Runs this ANM program on the layer; 0 (no animation) when it is refused.
  int AttachAnm(const uint8_t* data, size_t size);
  // Steps the animation while playing: 1 when it switched the frame.
  int Step(int32_t time);

  void SetTransform(float pivot_x, float pivot_y, float angle, float scale_x, float scale_y);
  // Null or an empty rectangle: the whole canvas.
  void SetClip(const qnRect* rect);
  void SetOrigin(float x, float y);
  void SetPosition(int32_t x, int32_t y);
  void SetPlaying(int32_t playing, int32_t time) {
    playing_ = playing;
    play_start_ = time;
  }
  void set_visible(int32_t visible) { visible_ = visible; }
  void set_alpha(int32_t alpha) { alpha_ = alpha; }
  void set_spare(int32_t spare) { spare_ = spare; }
  void set_transformed(int32_t on) {
    transformed_ = on;
    bounds_stale_ = 1;
  }
  void set_depth(int32_t depth) { depth_ = depth; }

  // The rectangle covered on the canvas, recomputed when stale.
  const qnRect& GetBounds();
  qnRect ComputeBounds() const;
  // Visible, and not hidden by the animation.
  bool EffectiveVisible() const;
  // 0..255: the layer's alpha times the animation's.
  int32_t EffectiveAlpha() const;
  // Where the image's canvas origin lands: position plus animation offset minus the origin.
  void GetDrawOrigin(int32_t* x, int32_t* y) const;

  int32_t id() const { return id_; }
  int32_t depth() const { return depth_; }
  qnImage* image() const;
  qnImageHandle* handle() const { return handle_; }
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t alpha() const { return alpha_; }
  int32_t spare() const { return spare_; }
  int32_t visible() const { return visible_; }
  int32_t playing() const { return playing_; }
  int32_t play_start() const { return play_start_; }
  int32_t frame_id() const { return frame_id_; }
  const qnRect& clip() const { return clip_; }
  int32_t transformed() const { return transformed_; }
  float pivot_x() const { return pivot_x_; }
  float pivot_y() const { return pivot_y_; }
  float angle() const { return angle_; }
  float scale_x() const { return scale_x_; }
  float scale_y() const { return scale_y_; }
  float origin_x() const { return origin_x_; }
  float origin_y() const { return origin_y_; }
  const qnAnmPlayer* animation() const { return animation_.get(); }
  const qnAnmOutput& animation_output() const { return animation_output_; }
  size_t frame_count() const { return frames_.size(); }
  bool HasFrame(int32_t id) const { return frames_.count(id) != 0; }
  qnImageHandle* frame_handle(int32_t id) const;

 private:
  void DropHandle();
  void DropFrames();
  bool HandleIsAFrame() const;
  void TakeSizeOfHandle();

  int32_t id_;
  int32_t depth_;
  qnImageHandle* handle_ = nullptr;
  int32_t x_ = 0, y_ = 0;
  int32_t width_ = 0, height_ = 0;
  int32_t alpha_ = 255;
  int32_t spare_ = 0;
  int32_t visible_ = 0;
  qnRect clip_;
  int32_t play_start_ = 0;
  std::map<int32_t, qnImageHandle*> frames_;
  int32_t canvas_width_, canvas_height_;
  std::unique_ptr<qnAnmPlayer> animation_;
  int32_t frame_id_ = 0;
  int32_t playing_ = 0;
  qnAnmOutput animation_output_;
  int32_t transformed_ = 0;
  float pivot_x_ = 0, pivot_y_ = 0;
  float angle_ = 0;
  float scale_x_ = 1.0f, scale_y_ = 1.0f;
  float origin_x_ = 0, origin_y_ = 0;
  int32_t bounds_stale_ = 1;
  qnRect bounds_{0, 0, 0, 0};
  int32_t origin_set_ = 0;
};

// The integer part of a float, held to the 32-bit range (NaN gives 0).
int32_t LayerTruncateToInt32(float value);
