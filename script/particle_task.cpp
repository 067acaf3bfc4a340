/*
 * Carries script-driven quads from loading through updating to drawing. HandleMessage copies the
 * caller's block, and Load turns it into a script machine, a texture, a callback plane and
 * parallel arrays of count_ entries. While running_ is set, Update advances the clock, runs the
 * script for the particles and then sorts keys_, which Draw walks when the hooked plane calls
 * back. Release undoes Load and serves reloading, failure and destruction alike.
 */
#include "script/particle_task.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/blit_request.h"
#include "graphics/d3d_device.h"
#include "graphics/geometry_vector.h"
#include "graphics/image_handle.h"
#include "graphics/matrix_ops.h"
#include "graphics/screen.h"
#include "platform/gfx/d3d_types.h"
#include "script/particle_natives.h"
#include "script/script_holder.h"
#include "task/plane_hooks.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"

namespace {

int ParticleDrawHook(qnTaskBase* user, int mode) { return static_cast<qnTaskParticle*>(user)->Draw(mode); }

qnTaskBase* MakeParticleTask(const qnTaskCreateArgs& a) {
  return new qnTaskParticle(a.frame_rate, a.id, a.name, a.screen);
}

}  // namespace

namespace qn {

void RegisterParticleTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeParticle, MakeParticleTask); }

}  // namespace qn

qnTaskParticle::qnTaskParticle(uint32_t frame_rate, int32_t id, const char* name, qnScreen* screen)
    : qnTaskBase(frame_rate, id, name), screen_(screen) {
  // planes_ is null without a screen or when it gives no plane manager; HandleMessage then turns
  // down every message, so Load can use planes_ untested.
  if (screen_ && !screen_->GetPlaneManager(&planes_)) planes_ = nullptr;
}

qnTaskParticle::~qnTaskParticle() { Release(); }

qnScriptVm* qnTaskParticle::machine() const { return holder_ ? holder_->machine() : nullptr; }

void qnTaskParticle::SetFlag(uint32_t index, uint32_t flag) {
  if (index < count_) flags_[index] = flag;
}

void qnTaskParticle::Release() {
  holder_.reset();
  texture_.Release();
  quads_.clear();
  saved_quads_.clear();
  positions_.clear();
  flags_.clear();
  keys_.clear();
  count_ = 0;
  if (planes_) {
    // The hook holds a raw pointer to this task, so it must be gone before the object is.
    // has_plane_ keeps a task that got no plane from removing one under its id.
    qn::UnhookPlane(planes_, id(), this);
    if (has_plane_) planes_->RemovePlane(uint32_t(id()));
  }
  has_plane_ = false;
}

void qnTaskParticle::LoadPicture() {
  // This size stays when no picture is named or its file fails to load, so the quads still have an
  // extent.
  picture_width_ = picture_height_ = 256.0f;
  if (block_.picture_name[0] == '\0') return;
  qnImageHandle* picture = qnImageHandle::New();
  if (picture->LoadFile(block_.picture_name, 0, 0)) {
    uint32_t w = 0, h = 0;
    picture->GetSize(&w, &h);
    const uint32_t bpp = picture->GetBytesPerPixel();
    picture_width_ = float(w);
    picture_height_ = float(h);
    // A 3-byte picture gets a 32-bit texture; others keep their depth, so 2 bytes per pixel gives
    // 16. The copy below is therefore told both pixel sizes.
    if (texture_.Create(bpp == 3 ? 32 : int(bpp) * 8, w, h)) {
      qnTextureLock lock;
      uint32_t tw = 0, th = 0;
      texture_.GetSize(&tw, &th);
      if (texture_.Lock(&lock)) {
        qnBlitRequest copy;
        copy.dest_bpp = texture_.BytesPerPixel();
        copy.dest_pixels = lock.pixels;
        copy.dest_width = int32_t(tw);
        copy.dest_height = int32_t(th);
        copy.dest_w = int32_t(w);
        copy.dest_h = int32_t(h);
        copy.dest_stride = uint32_t(lock.pitch);
        copy.source_bpp = bpp;
        copy.source_pixels = picture->GetPixels();
        copy.source_width = copy.source_w = int32_t(w);
        copy.source_height = copy.source_h = int32_t(h);
        copy.source_stride = picture->GetStride();
        BlitCopy(copy);
        texture_.Unlock();
      }
    }
  }
  qnImageHandle::Release(picture);
}

void qnTaskParticle::Load() {
  Release();
  holder_ = std::make_unique<qnScriptHolder>();
  holder_->LoadFile(block_.script_name);
  qnScriptVm* vm = holder_->machine();
  // count_ is still 0 from Release here, so a refused block leaves an empty task that Update
  // skips.
  if (!vm || block_.count > kMaxParticles) {
    holder_.reset();
    return;
  }
  version_ = vm->Version();
  vm->SetNatives(qn::ParticleNatives(version_), this);
  LoadPicture();
  draw_depth_ = block_.depth;

  count_ = block_.count;
  const size_t n = count_;
  Quad templ;
  // Corners run top left, top right, bottom left, bottom right, the order the two-triangle strip
  // in Draw needs.
  templ.v[0] = {0, 0, 0, 1.0f, 0xFFFFFFFFu, 0, 0};
  templ.v[1] = {picture_width_, 0, 0, 1.0f, 0xFFFFFFFFu, 1, 0};
  templ.v[2] = {0, picture_height_, 0, 1.0f, 0xFFFFFFFFu, 0, 1};
  templ.v[3] = {picture_width_, picture_height_, 0, 1.0f, 0xFFFFFFFFu, 1, 1};
  quads_.assign(n, templ);
  saved_quads_ = quads_;
  positions_.assign(n, pf::Vector4{0, 0, 0, 0});
  flags_.assign(n, 1);

  if (!planes_->AddCallbackPlane(uint32_t(id()))) {
    Release();
    return;
  }
  has_plane_ = true;
  planes_->SetPlaneOrigin(0, uint32_t(id()), 0, 0, block_.depth);
  // A block depth of 100 gives 65000 - 100 - 1000 = 63900. Draw gives a vertex with z 0 the depth
  // 64900, so there the two differ by exactly kPerspectiveDistance.
  near_depth_ = kDepthRange - block_.depth - kPerspectiveDistance;
  keys_.resize(n);
  for (uint32_t i = 0; i < count_; ++i) keys_[i] = {0.0f, i};
}

intptr_t qnTaskParticle::HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t p2, intptr_t,
                                       intptr_t* out) {
  if (!planes_) return 1;
  switch (type) {
    case kParticleMsgLoad: {
      const auto* bytes = reinterpret_cast<const qnParticleBlock*>(p2);
      if (!bytes) return 0;
      std::memcpy(&block_, bytes, sizeof block_);
      // The names are read as C strings: never past their fields.
      block_.script_name[sizeof block_.script_name - 1] = '\0';
      block_.picture_name[sizeof block_.picture_name - 1] = '\0';
      Load();
      first_time_ = 0;
      elapsed_ = previous_elapsed_ = 0;
      return 0;
    }
    case kParticleMsgStart:
      running_ = true;
      qn::HookPlane(planes_, id(), nullptr, ParticleDrawHook, this);
      return 0;
    case kParticleMsgStop:
      running_ = false;
      qn::UnhookPlane(planes_, id(), this);
      planes_->SetPlaneVisible(uint32_t(id()), 0);
      return 0;
    case kParticleMsgRelease:
      running_ = false;
      Release();
      return 0;
    case kParticleMsgRunning:
      if (out) *out = running_ ? 1 : 0;
      return 0;
    case kParticleMsgUserWords:
      if (p2) std::memcpy(block_.user_words, reinterpret_cast<const void*>(p2), sizeof block_.user_words);
      return 0;
    // Full alpha is stored as 256 because Draw multiplies and shifts by 8: 255 * 256 >> 8 stays
    // 255, while 255 * 255 >> 8 would give 254.
    case kParticleMsgAlpha:
      // A negative alpha would turn every particle's alpha byte negative.
      alpha_ = p2 >= 255 ? 256 : int32_t(std::max<intptr_t>(p2, 0));
      return 0;
    case kParticleMsgTarget: target_ = p2 == 0 ? -1 : int32_t(p2); return 0;
    default: return 1;
  }
}

int qnTaskParticle::Update(int32_t frame_time, uint32_t frame_arg) {
  if (!UpdateChildren(frame_time, frame_arg)) return 0;
  qnScriptVm* vm = machine();
  if (!running_ || !vm) return 1;
  planes_->SetPlaneVisible(uint32_t(id()), 1);

  const uint32_t now = uint32_t(frame_time);
  if (first_time_ == 0) {
    // The first run sees -1 as the previous time and 0 as the current one, so time 0 counts as
    // newly reached.
    previous_elapsed_ = -1;
    first_time_ = now;
    elapsed_ = 0;
  } else {
    // The unsigned difference stays right when the clock wraps: 5 - 0xFFFFFFFB is 10.
    elapsed_ += int32_t((now - last_time_) * sixtieths_per_frame());
  }
  last_time_ = now;
  RunScripts();
  // Set only after the scripts ran, so that they can compare this update's time with the last
  // one's. The sort comes later still because the scripts move the particles.
  previous_elapsed_ = elapsed_;
  SortByDepth();
  return 1;
}

void qnTaskParticle::RunScripts() {
  qnScriptVm* vm = machine();
  for (uint32_t i = 0; i < count_ && vm; ++i) {
    current_ = i;
    vm->Rewind();
    vm->RunBounded(kRunInstructionBudget);
    // A native may have released the machine (a load from inside a run).
    vm = machine();
  }
}

void qnTaskParticle::SortByDepth() {
  if (count_ == 0) return;
  for (SortKey& k : keys_) {
    // The first corner stands for the whole quad. Ascending z is back to front, since Draw
    // subtracts z from kDepthRange, and NaN counts as farthest. Equal values have no fixed order.
    const float z = positions_[k.index].z + quads_[k.index].v[0].z;
    // NaN would break the ordering the sort relies on.
    k.z = std::isnan(z) ? -INFINITY : z;
  }
  std::sort(keys_.begin(), keys_.end(), [](const SortKey& a, const SortKey& b) { return a.z < b.z; });
}

std::vector<uint32_t> qnTaskParticle::DrawOrder() const {
  std::vector<uint32_t> order;
  for (const SortKey& k : keys_) order.push_back(k.index);
  return order;
}

int qnTaskParticle::Draw(int mode) {
  if (alpha_ == 0) return 0;
  if (mode == 0) return 1;
  int32_t logical_w = 0, logical_h = 0;
  screen_->GetLogicalSize(&logical_w, &logical_h);
  const float cx = float(logical_w / 2), cy = float(logical_h / 2);
  if (qnD3DDevice* device = qnD3DDevice::Instance()) device->SetTexture(texture_.GetTexture(), 0);
  for (const SortKey& key : keys_) {
    const uint32_t i = key.index;
    if (flags_[i] == 0) continue;
    // Draw works on a copy, so the script's own coordinates and colours are not transformed again
    // on the next frame.
    Quad q = quads_[i];
    const pf::Vector4& at = positions_[i];
    for (qnTexturedScreenVertex& v : q.v) {
      v.x += at.x;
      v.y += at.y;
      v.z += at.z;
      v.rhw += at.w;
      const float own_z = v.z;
      const float depth = kDepthRange - (draw_depth_ + own_z);
      pf::Matrix step;
      qn::MatrixIdentity(&step);
      qn::MatrixPerspectiveScale(&step, near_depth_, depth, kPerspectiveDistance);
      // x and y are taken relative to the screen centre so that the perspective works around it;
      // the centre is added back before the mapping to the back buffer.
      pf::Vector4 p{v.x - cx, v.y - cy, depth, v.rhw};
      qn::Vec4Transform(&step, &p);
      p.x += cx;
      p.y += cy;
      planes_->LogicalToBackBuffer(&p);
      v.x = p.x;
      v.y = p.y;
      v.z = p.z;
      v.rhw = p.w;
      // Only the top byte is scaled: 255 with alpha_ at 128 gives 32640 >> 8 = 127.
      const uint32_t a = ((v.color >> 24) * uint32_t(alpha_)) >> 8;
      v.color = (v.color & 0x00FFFFFFu) | a << 24;
    }
    DrawPrimitivesWithPreset(blend_, q.v, 2, kFvfTexturedScreen, pf::Prim::TriangleStrip);
  }
  return 1;
}
