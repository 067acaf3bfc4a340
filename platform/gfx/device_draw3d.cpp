// The device's 3D draw: indexed triangle lists through the current vertex
// program, clipping, the viewport and the 3D rasteriser.
#include <algorithm>
#include <cstring>

#include "platform/gfx/clip3d.h"
#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/vs_tokens.h"

namespace pf {

// Draws indexed triangle lists in software. A draw checks its buffers and indices, runs earlier
// pending draws, gathers the render and stage states into one Raster3dState, shades the vertices
// the indices name, clips and projects the triangles into screen_, and has that list rasterised in
// bands. Gathering walks the stages from 0 and stops at the first whose colour op is Disable: with
// 0 and 1 enabled and 2 disabled, stage_count is 2 whatever stage 3 holds. The texel pointers are
// borrowed, so the textures must outlive the draw.
bool Device8::Gather3dState(Raster3dState* out) {
  Raster3dState& st = *out;
  if (!GatherRasterState(&st.output)) return false;
  const auto& r = render_states_;
  st.stage_count = 0;
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    const auto& t = stage_states_[s];
    if (t[Tss::ColorOp] == TexOp::Disable) break;
    Raster3dStage& g = st.stages[s];
    g.color_op = t[Tss::ColorOp];
    g.color_arg1 = t[Tss::ColorArg1];
    g.color_arg2 = t[Tss::ColorArg2];
    g.alpha_op = t[Tss::AlphaOp];
    g.alpha_arg1 = t[Tss::AlphaArg1];
    g.alpha_arg2 = t[Tss::AlphaArg2];
    g.result_arg = t[Tss::ResultArg];
    // A set number beyond the 8 sets a vertex carries reads the first set.
    const uint32_t set = t[Tss::TexCoordIndex] & 0xFFFF;
    // The mask keeps the low 16 bits: 0x00010002 reads set 2, while 9 falls back to set 0.
    g.coord_set = set < kMaxTextureStages ? set : 0;
    RasterState& smp = g.sampler;
    smp.mag_filter = t[Tss::MagFilter];
    smp.min_filter = t[Tss::MinFilter];
    smp.address_u = t[Tss::AddressU];
    smp.address_v = t[Tss::AddressV];
    smp.border_color = t[Tss::BorderColor];
    smp.has_texture = false;
    if (Texture8* tex = textures_[s]) {
      Surface8* level = tex->Level0();
      // A texture that is also the current target cannot be read while drawn into.
      if (level == target_) return false;
      smp.texture = level->Texels();
      smp.has_texture = true;
    }
    st.stage_count = static_cast<int>(s) + 1;
  }
  st.specular_add = r[Rs::SpecularEnable] != 0;
  // Fog on this device is always the vertex shader's per-vertex factor.
  st.fog = r[Rs::FogEnable] != 0;
  st.fog_color = r[Rs::FogColor];
  return true;
}

// The two unnamed arguments are ignored, since the vertex range is measured from the indices
// themselves. mutex_ is held for the whole draw, which also covers shaded_ and screen_, the
// buffers reused from draw to draw.
HResult Device8::DrawIndexedPrimitive(uint32_t type, uint32_t, uint32_t, uint32_t start_index,
                                      uint32_t primitive_count) {
  std::lock_guard lock(mutex_);
  if (!stream_ || !indices_) return Hr::InvalidCall;
  if (type != Prim::TriangleList || primitive_count == 0 || primitive_count > owner_->Config().caps.MaxPrimitiveCount)
    return Hr::InvalidCall;
  // No fixed-function transform: vertices need a vertex program.
  if (!(vertex_shader_ & 1)) return Hr::NotAvailable;
  auto it = vertex_shaders_.find(vertex_shader_);
  if (it == vertex_shaders_.end() || it->second.program.Empty()) return Hr::NotAvailable;
  const VertexShader& vs = it->second;

  // Everything the draw reads is checked before anything is drawn.
  const uint32_t stride = stream_stride_;
  if (stride == 0 || stride < vs.inputs.vertex_bytes) return Hr::InvalidCall;
  const uint32_t index_bytes = indices_->Format() == Fmt::Index32 ? 4 : 2;
  const uint64_t index_count = indices_->Size() / index_bytes;
  // The sum is done in 64 bits, so a start index near the 32-bit limit cannot wrap round and pass
  // the test.
  const uint64_t first = start_index, count = static_cast<uint64_t>(primitive_count) * 3;
  if (first + count > index_count) return Hr::InvalidCall;
  // Counts the vertices that can be read whole; the last one needs its vertex_bytes but not a full
  // stride. 100 bytes with stride 32 and 24 bytes read give (100 - 24) / 32 + 1 = 3, the third
  // vertex spanning bytes 64 to 87.
  const uint64_t vertex_total = stream_->Size() >= vs.inputs.vertex_bytes && vs.inputs.vertex_bytes > 0
                                    ? (stream_->Size() - vs.inputs.vertex_bytes) / stride + 1
                                    : (vs.inputs.vertex_bytes == 0 ? stream_->Size() / stride : 0);
  const uint8_t* index_data = indices_->Data() + first * index_bytes;
  auto index_at = [&](uint64_t k) -> uint64_t {
    // v starts at zero because a 16-bit index fills just two of its four bytes.
    uint32_t v = 0;
    std::memcpy(&v, index_data + k * index_bytes, index_bytes);
    return static_cast<uint64_t>(v) + base_vertex_;
  };
  uint64_t lo = UINT64_MAX, hi = 0;
  for (uint64_t k = 0; k < count; ++k) {
    uint64_t v = index_at(k);
    if (v >= vertex_total) return Hr::InvalidCall;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }

  if (record_calls_) call_records_.push_back({CallRecord::kDraw, target_, 0, 0, type, primitive_count, textures_[0]});
  RunPendingDraws();  // what came before is drawn first
  Raster3dState st;
  if (!Gather3dState(&st)) return Hr::InvalidCall;
  if (st.output.scissor.left >= st.output.scissor.right) return Hr::Ok;

  // Each vertex the indices name is shaded once.
  const size_t span = static_cast<size_t>(hi - lo + 1);
  shaded_.resize(span);
  // shaded_ may still hold results of an earlier draw, so done marks the slots filled by this one.
  // Both are sized before shading starts, which keeps the references a, b and c valid while later
  // vertices are shaded.
  std::vector<uint8_t> done(span, 0);
  const uint8_t* vertices = stream_->Data();
  float inputs[vs::kInputCount][4];
  auto shade = [&](uint64_t v) -> const VsOutput& {
    size_t slot = static_cast<size_t>(v - lo);
    if (!done[slot]) {
      FetchVsInputs(vs.inputs, vertices + v * stride, inputs);
      vs.program.Run(inputs, shader_constants_.data(), kMaxShaderConstantCount, &shaded_[slot]);
      done[slot] = 1;
    }
    return shaded_[slot];
  };
  screen_.clear();
  for (uint64_t k = 0; k < count; k += 3) {
    const VsOutput& a = shade(index_at(k));
    const VsOutput& b = shade(index_at(k + 1));
    const VsOutput& c = shade(index_at(k + 2));
    ClipAndProject(a, b, c, viewport_, &screen_);
  }
  if (screen_.empty()) return Hr::Ok;
  RunBands(st.output.scissor,
           [&](int32_t b, int32_t e, RasterCounters*) { RasterTriangles3d(st, screen_.data(), screen_.size(), b, e); });
  return Hr::Ok;
}

}  // namespace pf
