/*
 * Turns small preset numbers into Direct3D render states and texture-stage states. One table gives
 * a pair of blend factors per blend preset, the other gives one value per render preset for each
 * state it covers. SetRenderPreset walks that second table and replaces its negative marker values
 * with the device's current depth and filter settings. The last blend and render numbers are
 * remembered, so repeating them normally costs no device calls. SetTextureFilters only stores its
 * choice, which these rows pick up the next time they are applied.
 */
#include "graphics/render_preset.h"

#include <iterator>

#include "graphics/d3d_device.h"

namespace {

using namespace pf;

// The result is source times the first factor plus destination times the second. In the last two
// rows, a source of 0.8 over a destination of 0.25 gives 0.8 * 0.75 = 0.6 with preset 4, and a
// source of 0.5 over 0.4 gives 0.2 + 0.4 = 0.6 with preset 5.
constexpr qnBlendPreset kBlend[qnBlendPresetCount] = {
    {Blend::SrcAlpha, Blend::InvSrcAlpha},  // alpha blending
    {Blend::SrcAlpha, Blend::One},          // additive
    {Blend::One, Blend::InvSrcAlpha},       // premultiplied alpha
    {Blend::Zero, Blend::SrcColor},         // multiply
    {Blend::InvDestColor, Blend::Zero},     // source times inverted destination
    {Blend::DestColor, Blend::One},         // destination-weighted add
};

// The markers are negative, so they cannot collide with a real 32-bit state value held in the
// int64_t columns.
constexpr int64_t L = qnPresetLeave;
constexpr int64_t Z = qnPresetDepth;
constexpr int64_t MN = qnPresetMinFilter;
constexpr int64_t MG = qnPresetMagFilter;

// Columns are presets 0 to 5. A column marked L keeps whatever was set before, so the outcome of
// preset 5 depends on the preset or direct calls that preceded it. Preset 1 takes its alpha from
// the diffuse colour alone: its AlphaOp selects argument 1, which makes argument 2 irrelevant and
// lets that entry be L.
constexpr qnRenderPresetRow kPresetRows[] = {
    {false, Rs::AlphaBlendEnable, {1, 1, 0, 1, 1, 1}},
    {false, Rs::AlphaTestEnable, {1, 1, 0, 1, 1, 1}},
    {false, Rs::AlphaRef, {1, 1, 1, 1, 1, 1}},
    {false,
     Rs::AlphaFunc,
     {Cmp::GreaterEqual, Cmp::GreaterEqual, Cmp::GreaterEqual, Cmp::GreaterEqual, Cmp::GreaterEqual,
      Cmp::GreaterEqual}},
    {false,
     Rs::FillMode,
     {FillMode::Solid, FillMode::Solid, FillMode::Solid, FillMode::Solid, FillMode::Solid, FillMode::Solid}},
    {false, Rs::CullMode, {Cull::None, Cull::None, Cull::Cw, Cull::Cw, Cull::Cw, Cull::Cw}},
    {false, Rs::ZEnable, {Z, Z, Z, Z, Z, Z}},
    {false, Rs::StencilEnable, {Z, Z, Z, Z, Z, Z}},
    {false, Rs::Clipping, {1, 1, 1, 1, 1, 1}},
    {false, Rs::EdgeAntialias, {0, 0, 1, 1, 1, 0}},
    {false, Rs::ClipPlaneEnable, {0, 0, 0, 0, 0, 0}},
    {false, Rs::VertexBlend, {0, 0, 0, 0, 0, 0}},
    {false, Rs::IndexedVertexBlendEnable, {0, 0, 0, 0, 0, 0}},
    {false, Rs::FogEnable, {0, 0, 0, 0, 0, 0}},
    {false, Rs::LastPixel, {0, 0, 0, 0, 0, 0}},
    {false, Rs::Lighting, {L, L, 1, 1, 0, L}},
    {true, Tss::ColorOp, {TexOp::Modulate, TexOp::Modulate, TexOp::Modulate, TexOp::Modulate, TexOp::Modulate, L}},
    {true, Tss::ColorArg1, {TexArg::Texture, TexArg::Texture, TexArg::Texture, TexArg::Texture, TexArg::Texture, L}},
    {true, Tss::ColorArg2, {TexArg::Diffuse, TexArg::Diffuse, TexArg::Diffuse, TexArg::Diffuse, TexArg::Diffuse, L}},
    {true, Tss::AlphaOp, {TexOp::Modulate, TexOp::SelectArg1, TexOp::Modulate, TexOp::Modulate, TexOp::Modulate, L}},
    {true, Tss::AlphaArg1, {TexArg::Texture, TexArg::Diffuse, TexArg::Texture, TexArg::Texture, TexArg::Texture, L}},
    {true, Tss::AlphaArg2, {TexArg::Diffuse, L, TexArg::Diffuse, TexArg::Diffuse, TexArg::Diffuse, L}},
    {true, Tss::MinFilter, {MN, MN, MN, MN, MN, MN}},
    {true, Tss::MagFilter, {MG, MG, MG, MG, MG, MG}},
    {true, Tss::MipFilter, {Filter::None, Filter::None, Filter::None, Filter::None, Filter::None, Filter::None}},
    {true,
     Tss::AddressU,
     {Address::Mirror, Address::Mirror, Address::Wrap, Address::Wrap, Address::Wrap, Address::Mirror}},
    {true,
     Tss::AddressV,
     {Address::Mirror, Address::Mirror, Address::Wrap, Address::Wrap, Address::Wrap, Address::Mirror}},
    {true, Tss::TexCoordIndex, {0, 0, 0, 0, 0, 0}},
    {true, Tss::TextureTransformFlags, {0, 0, 0, 0, 0, 0}},
    {false,
     Rs::DiffuseMaterialSource,
     {MaterialSource::Color1, MaterialSource::Color1, MaterialSource::Material, MaterialSource::Material,
      MaterialSource::Color1, L}},
    {false,
     Rs::SpecularMaterialSource,
     {MaterialSource::Color2, MaterialSource::Color2, MaterialSource::Material, MaterialSource::Material,
      MaterialSource::Color2, L}},
    {false,
     Rs::AmbientMaterialSource,
     {MaterialSource::Color2, MaterialSource::Color2, MaterialSource::Material, MaterialSource::Material,
      MaterialSource::Color2, L}},
    {false,
     Rs::EmissiveMaterialSource,
     {MaterialSource::Material, MaterialSource::Material, MaterialSource::Material, MaterialSource::Material,
      MaterialSource::Material, L}},
};

// Filter codes 0/1/2 and the device's filter values.
constexpr uint32_t kFilterForCode[3] = {Filter::Point, Filter::Linear, Filter::Anisotropic};

}  // namespace

// A negative number converted to uint32_t becomes huge and also lands on row 0, so the index stays
// inside the table.
const qnBlendPreset& qnBlendPresetFor(uint32_t preset) { return kBlend[preset < qnBlendPresetCount ? preset : 0]; }

const qnRenderPresetRow* qnRenderPresetRows(int* count) {
  if (count) *count = static_cast<int>(std::size(kPresetRows));
  return kPresetRows;
}

// The blend half and the render half are cached separately, and force acts on the render half
// alone.
void qnD3DDevice::SetRenderPreset(uint32_t blend, uint32_t render, int force) {
  if (!device_) return;
  if (blend != blend_preset_) {
    const qnBlendPreset& b = qnBlendPresetFor(blend);
    device_->SetRenderState(Rs::SrcBlend, b.src_blend);
    device_->SetRenderState(Rs::DestBlend, b.dest_blend);
    blend_preset_ = blend;
  }
  // A remembered 6 never counts as a match. Passing 6 as render therefore changes no render-preset
  // state but makes the next call apply its rows in full, even without force.
  if (render_preset_ != 6 && render == render_preset_ && !force) return;
  if (render < qnRenderPresetCount) {
    for (const qnRenderPresetRow& row : kPresetRows) {
      int64_t v = row.values[render];
      if (v == qnPresetLeave) continue;
      uint32_t value;
      switch (v) {
        // Markers are resolved at the moment of applying. After a change of filter or depth
        // buffer, the same preset must be applied with force for the new value to reach the
        // device.
        case qnPresetDepth: value = depth_buffer_ ? 1 : 0; break;
        case qnPresetMinFilter: value = min_filter_; break;
        case qnPresetMagFilter: value = mag_filter_; break;
        default: value = static_cast<uint32_t>(v); break;
      }
      if (row.stage_state)
        device_->SetTextureStageState(0, row.state, value);
      else
        device_->SetRenderState(row.state, value);
    }
  }
  render_preset_ = render;
}

// A code outside 0 to 2 leaves that filter alone, so (1, -1) sets magnification to linear and
// keeps minification.
void qnD3DDevice::SetTextureFilters(int mag_code, int min_code) {
  if (mag_code >= 0 && mag_code <= 2) mag_filter_ = kFilterForCode[mag_code];
  if (min_code >= 0 && min_code <= 2) min_filter_ = kFilterForCode[min_code];
}

// Undoes kFilterForCode by subtracting one, which relies on point, linear and anisotropic being 1,
// 2 and 3 as in Direct3D 8.
void qnD3DDevice::GetTextureFilters(int* mag_code, int* min_code) const {
  if (mag_code) *mag_code = static_cast<int>(mag_filter_) - 1;
  if (min_code) *min_code = static_cast<int>(min_filter_) - 1;
}
