/*
 * Translates the words of effect text into the numbers a Direct3D device takes, using two constant
 * tables searched from top to bottom. The lookup has two steps: FindState turns a state name into
 * its row, and that row's kind is then given to FindEnumValue to turn a written value into a
 * number. The kind links the two, because the same word can mean different values under different
 * states. Numerals, parameters in angle brackets and the '|' between texture arguments are not
 * handled here, so a caller has to deal with them around these lookups.
 */
#include "platform/gfx/effect_states.h"

#include <string>

#include "platform/gfx/d3d_types.h"
#include "platform/os/ascii_case.h"

namespace pf::effect {

namespace {

// Both lookups compare through this one helper, so state names and value names follow the same
// case rule: "zenable" and "ZENABLE" both find ZEnable. Only case is forgiven; a device prefix or
// a missing underscore makes the name a different one.
bool SameStateName(std::string_view a, const char* b) { return EqualIgnoringAsciiCase(a, b); }

// Each row gives the spelling, whether the state belongs to a texture stage, its number and the
// kind of value it takes. Render states and stage states are numbered separately, so a number
// means nothing without the stage flag beside it. The kind must suit the state, since it decides
// which value names are accepted: Dword and Float have no rows in kEnumNames, so states of those
// kinds accept no names. Wrap1 to Wrap7 are counted from Wrap0, which relies on the device
// numbering the eight in sequence: Wrap3 is Rs::Wrap0 + 3. No spelling occurs twice, so row order
// does not affect the result.
constexpr StateName kStateNames[] = {
    {"ZEnable", false, Rs::ZEnable, ValueKind::ZBuffer},
    {"FillMode", false, Rs::FillMode, ValueKind::Fill},
    {"ShadeMode", false, Rs::ShadeMode, ValueKind::Shade},
    {"ZWriteEnable", false, Rs::ZWriteEnable, ValueKind::Bool},
    {"AlphaTestEnable", false, Rs::AlphaTestEnable, ValueKind::Bool},
    {"LastPixel", false, Rs::LastPixel, ValueKind::Bool},
    {"SrcBlend", false, Rs::SrcBlend, ValueKind::Blend},
    {"DestBlend", false, Rs::DestBlend, ValueKind::Blend},
    {"CullMode", false, Rs::CullMode, ValueKind::Cull},
    {"ZFunc", false, Rs::ZFunc, ValueKind::Cmp},
    {"AlphaRef", false, Rs::AlphaRef, ValueKind::Dword},
    {"AlphaFunc", false, Rs::AlphaFunc, ValueKind::Cmp},
    {"DitherEnable", false, Rs::DitherEnable, ValueKind::Bool},
    {"AlphaBlendEnable", false, Rs::AlphaBlendEnable, ValueKind::Bool},
    {"FogEnable", false, Rs::FogEnable, ValueKind::Bool},
    {"SpecularEnable", false, Rs::SpecularEnable, ValueKind::Bool},
    {"FogColor", false, Rs::FogColor, ValueKind::Dword},
    {"FogTableMode", false, Rs::FogTableMode, ValueKind::FogMode},
    {"FogStart", false, Rs::FogStart, ValueKind::Float},
    {"FogEnd", false, Rs::FogEnd, ValueKind::Float},
    {"FogDensity", false, Rs::FogDensity, ValueKind::Float},
    {"EdgeAntialias", false, Rs::EdgeAntialias, ValueKind::Bool},
    {"ZBias", false, Rs::ZBias, ValueKind::Dword},
    {"RangeFogEnable", false, Rs::RangeFogEnable, ValueKind::Bool},
    {"StencilEnable", false, Rs::StencilEnable, ValueKind::Bool},
    {"StencilRef", false, Rs::StencilRef, ValueKind::Dword},
    {"StencilMask", false, Rs::StencilMask, ValueKind::Dword},
    {"StencilWriteMask", false, Rs::StencilWriteMask, ValueKind::Dword},
    {"StencilFunc", false, Rs::StencilFunc, ValueKind::Cmp},
    {"TextureFactor", false, Rs::TextureFactor, ValueKind::Dword},
    {"Wrap0", false, Rs::Wrap0, ValueKind::Dword},
    {"Wrap1", false, Rs::Wrap0 + 1, ValueKind::Dword},
    {"Wrap2", false, Rs::Wrap0 + 2, ValueKind::Dword},
    {"Wrap3", false, Rs::Wrap0 + 3, ValueKind::Dword},
    {"Wrap4", false, Rs::Wrap0 + 4, ValueKind::Dword},
    {"Wrap5", false, Rs::Wrap0 + 5, ValueKind::Dword},
    {"Wrap6", false, Rs::Wrap0 + 6, ValueKind::Dword},
    {"Wrap7", false, Rs::Wrap0 + 7, ValueKind::Dword},
    {"Clipping", false, Rs::Clipping, ValueKind::Bool},
    {"Lighting", false, Rs::Lighting, ValueKind::Bool},
    {"Ambient", false, Rs::Ambient, ValueKind::Dword},
    {"FogVertexMode", false, Rs::FogVertexMode, ValueKind::FogMode},
    {"ColorVertex", false, Rs::ColorVertex, ValueKind::Bool},
    {"LocalViewer", false, Rs::LocalViewer, ValueKind::Bool},
    {"NormalizeNormals", false, Rs::NormalizeNormals, ValueKind::Bool},
    {"DiffuseMaterialSource", false, Rs::DiffuseMaterialSource, ValueKind::MaterialSource},
    {"SpecularMaterialSource", false, Rs::SpecularMaterialSource, ValueKind::MaterialSource},
    {"AmbientMaterialSource", false, Rs::AmbientMaterialSource, ValueKind::MaterialSource},
    {"EmissiveMaterialSource", false, Rs::EmissiveMaterialSource, ValueKind::MaterialSource},
    {"PointSize", false, Rs::PointSize, ValueKind::Float},
    {"ColorWriteEnable", false, Rs::ColorWriteEnable, ValueKind::Dword},
    {"BlendOp", false, Rs::BlendOp, ValueKind::BlendOp},
    {"ColorOp", true, Tss::ColorOp, ValueKind::TexOp},
    {"ColorArg0", true, Tss::ColorArg0, ValueKind::TexArg},
    {"ColorArg1", true, Tss::ColorArg1, ValueKind::TexArg},
    {"ColorArg2", true, Tss::ColorArg2, ValueKind::TexArg},
    {"AlphaOp", true, Tss::AlphaOp, ValueKind::TexOp},
    {"AlphaArg0", true, Tss::AlphaArg0, ValueKind::TexArg},
    {"AlphaArg1", true, Tss::AlphaArg1, ValueKind::TexArg},
    {"AlphaArg2", true, Tss::AlphaArg2, ValueKind::TexArg},
    {"ResultArg", true, Tss::ResultArg, ValueKind::TexArg},
    {"TexCoordIndex", true, Tss::TexCoordIndex, ValueKind::Dword},
    {"AddressU", true, Tss::AddressU, ValueKind::Address},
    {"AddressV", true, Tss::AddressV, ValueKind::Address},
    {"AddressW", true, Tss::AddressW, ValueKind::Address},
    {"BorderColor", true, Tss::BorderColor, ValueKind::Dword},
    {"MagFilter", true, Tss::MagFilter, ValueKind::Filter},
    {"MinFilter", true, Tss::MinFilter, ValueKind::Filter},
    {"MipFilter", true, Tss::MipFilter, ValueKind::Filter},
    {"MipMapLodBias", true, Tss::MipMapLodBias, ValueKind::Float},
    {"MaxMipLevel", true, Tss::MaxMipLevel, ValueKind::Dword},
    {"MaxAnisotropy", true, Tss::MaxAnisotropy, ValueKind::Dword},
    {"TextureTransformFlags", true, Tss::TextureTransformFlags, ValueKind::Dword},
};

// One accepted spelling of a value. The key is kind and name together; neither is enough alone, as
// a kind has several names and a name such as "None" appears under several kinds.
struct EnumName {
  ValueKind kind;
  const char* name;
  uint32_t value;
};

// Names repeat across kinds but not within one: "Add" is listed for BlendOp and for TexOp, and
// "Linear" for FogMode and for Filter, each with its own device value. True and False are listed
// again for ZBuffer because ZEnable has that kind, which adds UseW as a third choice; without
// those rows "ZEnable = True" would find nothing. Spellings follow the device's names, so
// underscores count: "ModulateAlpha_AddColor" matches and "ModulateAlphaAddColor" does not.
// Complement and AlphaReplicate are modifiers meant to be combined with another texture argument,
// and each is looked up by itself.
constexpr EnumName kEnumNames[] = {
    {ValueKind::Bool, "True", 1},
    {ValueKind::Bool, "False", 0},
    {ValueKind::ZBuffer, "True", ZBuffer::On},
    {ValueKind::ZBuffer, "False", ZBuffer::Off},
    {ValueKind::ZBuffer, "UseW", ZBuffer::UseW},
    {ValueKind::Blend, "Zero", Blend::Zero},
    {ValueKind::Blend, "One", Blend::One},
    {ValueKind::Blend, "SrcColor", Blend::SrcColor},
    {ValueKind::Blend, "InvSrcColor", Blend::InvSrcColor},
    {ValueKind::Blend, "SrcAlpha", Blend::SrcAlpha},
    {ValueKind::Blend, "InvSrcAlpha", Blend::InvSrcAlpha},
    {ValueKind::Blend, "DestAlpha", Blend::DestAlpha},
    {ValueKind::Blend, "InvDestAlpha", Blend::InvDestAlpha},
    {ValueKind::Blend, "DestColor", Blend::DestColor},
    {ValueKind::Blend, "InvDestColor", Blend::InvDestColor},
    {ValueKind::Blend, "SrcAlphaSat", Blend::SrcAlphaSat},
    {ValueKind::Blend, "BothSrcAlpha", Blend::BothSrcAlpha},
    {ValueKind::Blend, "BothInvSrcAlpha", Blend::BothInvSrcAlpha},
    {ValueKind::Cmp, "Never", Cmp::Never},
    {ValueKind::Cmp, "Less", Cmp::Less},
    {ValueKind::Cmp, "Equal", Cmp::Equal},
    {ValueKind::Cmp, "LessEqual", Cmp::LessEqual},
    {ValueKind::Cmp, "Greater", Cmp::Greater},
    {ValueKind::Cmp, "NotEqual", Cmp::NotEqual},
    {ValueKind::Cmp, "GreaterEqual", Cmp::GreaterEqual},
    {ValueKind::Cmp, "Always", Cmp::Always},
    {ValueKind::Cull, "None", Cull::None},
    {ValueKind::Cull, "CW", Cull::Cw},
    {ValueKind::Cull, "CCW", Cull::Ccw},
    {ValueKind::Fill, "Point", FillMode::Point},
    {ValueKind::Fill, "Wireframe", FillMode::Wireframe},
    {ValueKind::Fill, "Solid", FillMode::Solid},
    {ValueKind::Shade, "Flat", ShadeMode::Flat},
    {ValueKind::Shade, "Gouraud", ShadeMode::Gouraud},
    {ValueKind::Shade, "Phong", ShadeMode::Phong},
    {ValueKind::FogMode, "None", FogMode::None},
    {ValueKind::FogMode, "Exp", FogMode::Exp},
    {ValueKind::FogMode, "Exp2", FogMode::Exp2},
    {ValueKind::FogMode, "Linear", FogMode::Linear},
    {ValueKind::BlendOp, "Add", BlendOp::Add},
    {ValueKind::BlendOp, "Subtract", BlendOp::Subtract},
    {ValueKind::BlendOp, "RevSubtract", BlendOp::RevSubtract},
    {ValueKind::BlendOp, "Min", BlendOp::Min},
    {ValueKind::BlendOp, "Max", BlendOp::Max},
    {ValueKind::MaterialSource, "Material", MaterialSource::Material},
    {ValueKind::MaterialSource, "Color1", MaterialSource::Color1},
    {ValueKind::MaterialSource, "Color2", MaterialSource::Color2},
    {ValueKind::TexOp, "Disable", TexOp::Disable},
    {ValueKind::TexOp, "SelectArg1", TexOp::SelectArg1},
    {ValueKind::TexOp, "SelectArg2", TexOp::SelectArg2},
    {ValueKind::TexOp, "Modulate", TexOp::Modulate},
    {ValueKind::TexOp, "Modulate2x", TexOp::Modulate2x},
    {ValueKind::TexOp, "Modulate4x", TexOp::Modulate4x},
    {ValueKind::TexOp, "Add", TexOp::Add},
    {ValueKind::TexOp, "AddSigned", TexOp::AddSigned},
    {ValueKind::TexOp, "AddSigned2x", TexOp::AddSigned2x},
    {ValueKind::TexOp, "Subtract", TexOp::Subtract},
    {ValueKind::TexOp, "AddSmooth", TexOp::AddSmooth},
    {ValueKind::TexOp, "BlendDiffuseAlpha", TexOp::BlendDiffuseAlpha},
    {ValueKind::TexOp, "BlendTextureAlpha", TexOp::BlendTextureAlpha},
    {ValueKind::TexOp, "BlendFactorAlpha", TexOp::BlendFactorAlpha},
    {ValueKind::TexOp, "BlendTextureAlphaPM", TexOp::BlendTextureAlphaPm},
    {ValueKind::TexOp, "BlendCurrentAlpha", TexOp::BlendCurrentAlpha},
    {ValueKind::TexOp, "PreModulate", TexOp::PreModulate},
    {ValueKind::TexOp, "ModulateAlpha_AddColor", TexOp::ModulateAlphaAddColor},
    {ValueKind::TexOp, "ModulateColor_AddAlpha", TexOp::ModulateColorAddAlpha},
    {ValueKind::TexOp, "ModulateInvAlpha_AddColor", TexOp::ModulateInvAlphaAddColor},
    {ValueKind::TexOp, "ModulateInvColor_AddAlpha", TexOp::ModulateInvColorAddAlpha},
    {ValueKind::TexOp, "BumpEnvMap", TexOp::BumpEnvMap},
    {ValueKind::TexOp, "BumpEnvMapLuminance", TexOp::BumpEnvMapLuminance},
    {ValueKind::TexOp, "DotProduct3", TexOp::DotProduct3},
    {ValueKind::TexOp, "MultiplyAdd", TexOp::MultiplyAdd},
    {ValueKind::TexOp, "Lerp", TexOp::Lerp},
    {ValueKind::TexArg, "Diffuse", TexArg::Diffuse},
    {ValueKind::TexArg, "Current", TexArg::Current},
    {ValueKind::TexArg, "Texture", TexArg::Texture},
    {ValueKind::TexArg, "TFactor", TexArg::TFactor},
    {ValueKind::TexArg, "Specular", TexArg::Specular},
    {ValueKind::TexArg, "Temp", TexArg::Temp},
    {ValueKind::TexArg, "Complement", TexArg::Complement},
    {ValueKind::TexArg, "AlphaReplicate", TexArg::AlphaReplicate},
    {ValueKind::Address, "Wrap", Address::Wrap},
    {ValueKind::Address, "Mirror", Address::Mirror},
    {ValueKind::Address, "Clamp", Address::Clamp},
    {ValueKind::Address, "Border", Address::Border},
    {ValueKind::Address, "MirrorOnce", Address::MirrorOnce},
    {ValueKind::Filter, "None", Filter::None},
    {ValueKind::Filter, "Point", Filter::Point},
    {ValueKind::Filter, "Linear", Filter::Linear},
    {ValueKind::Filter, "Anisotropic", Filter::Anisotropic},
    {ValueKind::Filter, "FlatCubic", Filter::FlatCubic},
    {ValueKind::Filter, "GaussianCubic", Filter::GaussianCubic},
};

}  // namespace

// Returns a pointer into the constant table, so it stays valid for the life of the program and
// must not be freed. For "colorop" the result is the ColorOp row, with stage true and kind TexOp,
// which tells the caller to expect a stage index and a texture operation name.
const StateName* FindState(std::string_view name) {
  for (const StateName& s : kStateNames)
    if (SameStateName(name, s.name)) return &s;
  // "Texture" has no row in kStateNames, so it ends here with null just as a misspelt state does;
  // a caller must recognise texture assignments before it treats null as an unknown state.
  return nullptr;
}

// Expects a single name and a valid place for the result. With kind Filter and name "point", the
// Point row of Fill is passed over because its kind differs, and the later Filter row supplies
// Filter::Point. A joined argument such as "Diffuse|Complement" matches no row as a whole, so its
// parts have to be looked up one at a time and their values combined by the caller.
bool FindEnumValue(ValueKind kind, std::string_view name, uint32_t* value) {
  for (const EnumName& e : kEnumNames) {
    // The kind test is what keeps repeated names apart. Matching on the name alone would give
    // Cull::None for every "None", even for a fog mode or a filter, because the Cull row comes
    // first.
    if (e.kind == kind && SameStateName(name, e.name)) {
      *value = e.value;
      return true;
    }
  }
  // The output is left untouched on failure, so a caller must test the result before reading it. A
  // zero output cannot serve as the sign of failure, since False is a valid name with value 0.
  return false;
}

}  // namespace pf::effect
