/*
 * Applies parsed effect passes to a device and restores what they changed. CreateEffect parses the
 * text, unless the adapter has its own compiler, and wraps the result in an EffectObject. The
 * caller then runs Begin, Pass for each wanted index, and End; Begin and Pass depend on begun_,
 * and saved_ carries the old device state from Begin to End. Parameter values set in between reach
 * the device at the next Pass that refers to them.
 */
#include "platform/gfx/effect_object.h"

#include <cstdio>
#include <string_view>

#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/os/console_note.h"

namespace pf {

EffectObject::EffectObject(Device8* device, EffectDesc desc) : device_(device), desc_(std::move(desc)) {
  device_->AddRef();
  // Reads desc_ and not desc, which has been moved from by now.
  for (const EffectParameter& p : desc_.parameters) params_.push_back(Param{p, nullptr});
}

EffectObject::~EffectObject() {
  // An effect destroyed between Begin and End still restores the device. This must come before the
  // releases below, because End uses the device.
  if (begun_) End();
  for (Param& p : params_)
    if (p.texture) p.texture->Release();
  device_->Release();
}

// Names match on their first four characters, so the kind must match as well: a texture and a
// number may share a name. The first match in declaration order wins.
EffectObject::Param* EffectObject::FindParam(const std::string& name, bool texture) {
  for (Param& p : params_)
    if (SameParameterName(p.decl.name, name) && (p.decl.type == EffectParameter::Type::Texture) == texture) return &p;
  return nullptr;
}

HResult EffectObject::Begin(uint32_t* passes, uint32_t) {
  if (!passes || begun_) return Hr::InvalidCall;
  saved_.clear();
  // One entry per target, state and stage is enough, because the saving is finished before a pass
  // has changed anything.
  auto noted = [&](EffectAssignment::Target t, uint32_t state, uint32_t stage) {
    for (const Saved& s : saved_)
      if (s.target == t && s.state == state && s.stage == stage) return true;
    return false;
  };
  for (const EffectPassDesc& pass : desc_.passes) {
    for (const EffectAssignment& a : pass.assignments) {
      if (noted(a.target, a.state, a.stage)) continue;
      Saved s{a.target, a.state, a.stage, 0, nullptr};
      switch (a.target) {
        case EffectAssignment::Target::RenderState: device_->GetRenderState(a.state, &s.value); break;
        case EffectAssignment::Target::StageState: device_->GetTextureStageState(a.stage, a.state, &s.value); break;
        // The reference that comes with the texture is kept in saved_ until End.
        case EffectAssignment::Target::Texture: device_->GetTexture(a.stage, &s.texture); break;
        default: continue;  // shaders: the engine makes its own current after each pass
      }
      saved_.push_back(s);
    }
  }
  *passes = static_cast<uint32_t>(desc_.passes.size());
  begun_ = true;
  return Hr::Ok;
}

HResult EffectObject::Pass(uint32_t index) {
  if (!begun_ || index >= desc_.passes.size()) return Hr::InvalidCall;
  for (const EffectAssignment& a : desc_.passes[index].assignments) {
    uint32_t value = a.value;
    if (!a.param.empty() && a.target != EffectAssignment::Target::Texture) {
      const Param* p = FindParam(a.param, false);
      // The parser has checked that the name exists, so this skips a reference whose only match is
      // a texture parameter.
      if (!p) continue;
      value = p->decl.dword;
    }
    switch (a.target) {
      case EffectAssignment::Target::RenderState: device_->SetRenderState(a.state, value); break;
      case EffectAssignment::Target::StageState: device_->SetTextureStageState(a.stage, a.state, value); break;
      case EffectAssignment::Target::Texture: {
        const Param* p = FindParam(a.param, true);
        // A texture parameter that was not set clears the stage.
        device_->SetTexture(a.stage, p ? p->texture : nullptr);
        break;
      }
      default: break;  // shader texts are kept, not run
    }
  }
  return Hr::Ok;
}

HResult EffectObject::End() {
  if (!begun_) return Hr::InvalidCall;
  for (Saved& s : saved_) {
    switch (s.target) {
      case EffectAssignment::Target::RenderState: device_->SetRenderState(s.state, s.value); break;
      case EffectAssignment::Target::StageState: device_->SetTextureStageState(s.stage, s.state, s.value); break;
      case EffectAssignment::Target::Texture:
        device_->SetTexture(s.stage, s.texture);
        // Released after SetTexture, so that our reference keeps the texture alive during the
        // call.
        if (s.texture) s.texture->Release();
        break;
      default: break;
    }
  }
  saved_.clear();
  begun_ = false;
  return Hr::Ok;
}

HResult EffectObject::SetTexture(const char* name, Texture8* texture) {
  Param* p = name ? FindParam(name, true) : nullptr;
  if (!p) return Hr::InvalidCall;
  // The new texture is held before the old one is let go; setting the same texture again could
  // otherwise destroy it.
  if (texture) texture->AddRef();
  if (p->texture) p->texture->Release();
  p->texture = texture;
  return Hr::Ok;
}

HResult EffectObject::SetDword(const char* name, uint32_t value) {
  Param* p = name ? FindParam(name, false) : nullptr;
  if (!p) return Hr::InvalidCall;
  // The bits are stored unconverted: a float parameter set to 1.0 needs 0x3F800000.
  p->decl.dword = value;
  return Hr::Ok;
}

HResult CreateEffect(Device8* device, const void* text, uint32_t length, Effect** out) {
  if (!out) return Hr::InvalidCall;
  *out = nullptr;
  if (!device || !text) return Hr::InvalidCall;
  Direct3D8* d3d = nullptr;
  if (!Succeeded(device->GetDirect3D(&d3d))) return Hr::InvalidCall;
  // Copied, because the configuration belongs to d3d, whose reference is given back on the next
  // line.
  auto replacement = d3d->Config().create_effect;
  d3d->Release();
  if (replacement) return replacement(text, length, out);
  EffectDesc desc;
  std::string error;
  if (!ParseEffect(std::string_view(static_cast<const char*>(text), length), &desc, &error)) {
    pf::ConsoleNote("effect not compiled: %s", error.c_str());
    return Hr::InvalidCall;
  }
  // Warnings stand for skipped assignments and do not stop the effect from being created.
  for (const std::string& w : desc.warnings) pf::ConsoleNote("effect: %s", w.c_str());
  *out = new EffectObject(device, std::move(desc));
  return Hr::Ok;
}

}  // namespace pf
