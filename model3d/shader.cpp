/*
 * Assembles a group's vertex program and compiles its effect once, then makes device vertex
 * shaders one vertex format at a time, when a draw first asks for them. SetConstants gets the
 * shader through that cache, uploads the bound registers and makes the shader current. Effect
 * calls look the effect up by its id each time and do nothing when there is no device or no
 * effect. The destructor gives the handles and the effect id back to the device.
 */
#include "model3d/shader.h"

#include <cstdio>
#include <string>

#include "graphics/d3d_device.h"
#include "platform/gfx/vs_assembler.h"
#include "platform/gfx/vs_tokens.h"
#include "platform/os/console_note.h"

namespace {

// Effect parameter names are four characters at most.
std::string EffectParameterName(const char* name) {
  // A null name becomes an empty string, because constructing std::string from null is undefined.
  std::string s = name ? name : "";
  return s.substr(0, 4);
}

}  // namespace

// A failed assembly is not reported here: it leaves the code empty, and VertexShaderFor then
// answers 0 for every format.
qn3D_Shader::qn3D_Shader(const qn3D_ShaderGroup& group, const qn3D_ShaderBindings& bindings)
    : vs_(group.vs), ps_(group.ps), effect_(group.effect), type_(group.type), bindings_(bindings) {
  // The engine asks for no constant table and reads no error text.
  if (vs_ && pf::AssembleVertexShader(*vs_, &code_, nullptr) != pf::Hr::Ok) code_.clear();
  // Without a device at this point the id stays 0, and nothing tries again later.
  if (effect_ && qnD3DDevice::Instance()) effect_id_ = qnD3DDevice::Instance()->CreateEffect(effect_->c_str());
}

qn3D_Shader::~qn3D_Shader() {
  qnD3DDevice* device = qnD3DDevice::Instance();
  if (!device) return;
  for (const auto& [fvf, handle] : vertex_shaders_)
    if (handle) device->DeleteVertexShader(handle);
  if (effect_id_) device->DeleteEffect(effect_id_);
}

std::vector<uint32_t> qn3D_Shader::DeclarationFor(uint32_t fvf) {
  using namespace pf::vs;
  std::vector<uint32_t> d{DeclStream(0)};
  switch (fvf & pf::Fvf::PositionMask) {
    case pf::Fvf::Xyz: d.push_back(DeclReg(0, DeclType::Float3)); break;
    case pf::Fvf::XyzRhw: d.push_back(DeclReg(0, DeclType::Float4)); break;
    default:
      d.push_back(DeclReg(0, DeclType::Float3));
      d.push_back(DeclReg(1, DeclType::Float1));
      break;
  }
  // The declaration holds no offsets: each element starts where the one before it ended, so the
  // pushes must keep the order of the fields in the vertex.
  if (fvf & pf::Fvf::Normal) d.push_back(DeclReg(3, DeclType::Float3));
  if (fvf & pf::Fvf::Diffuse) d.push_back(DeclReg(5, DeclType::Float4));
  if (fvf & pf::Fvf::Specular) d.push_back(DeclReg(6, DeclType::Float4));
  const uint32_t sets = (fvf & pf::Fvf::TexCountMask) >> pf::Fvf::TexCountShift;
  for (uint32_t j = 0; j < sets; ++j) d.push_back(DeclReg(7 + j, DeclType::Float2));
  d.push_back(kDeclEnd);
  return d;
}

uint32_t qn3D_Shader::VertexShaderFor(uint32_t fvf) {
  if (code_.empty()) return 0;
  if (auto it = vertex_shaders_.find(fvf); it != vertex_shaders_.end()) return it->second;
  qnD3DDevice* device = qnD3DDevice::Instance();
  // This 0 is not cached, unlike a refusal by the device, so a later call can try again.
  if (!device) return 0;
  std::vector<uint32_t> decl = DeclarationFor(fvf);
  const uint32_t handle = device->CreateVertexShader(decl.data(), code_.data());
  vertex_shaders_[fvf] = handle;
  return handle;
}

void qn3D_Shader::SetConstants(uint32_t fvf, const qnShaderConstantValues& values) {
  const uint32_t handle = VertexShaderFor(fvf);
  qnD3DDevice* device = qnD3DDevice::Instance();
  if (!handle || !device) return;
  const int64_t file = device->GetCaps()->MaxVertexShaderConst;
  for (size_t i = 0; i < bindings_.codes.size(); ++i) {
    const int32_t code = bindings_.codes[i];
    if (code < 0 || code >= kShaderConstCount) continue;
    // 64-bit sums keep reg + width from overflowing near INT32_MAX. With 96 registers, a matrix at
    // 92 fits (92 + 4 = 96), while one at 93 is skipped.
    const int64_t reg = bindings_.registers[i], width = ShaderConstantWidth(code);
    // The register comes from the file: one that would put the value (or
    // part of it) outside the constant file is not written at all.
    if (reg < 0 || reg + width > file) continue;
    device->SetVertexShaderConstants(static_cast<uint32_t>(width), static_cast<uint32_t>(reg), values.value[code]);
  }
  device->SetVertexShaderAndStride(fvf, handle);
}

bool qn3D_Shader::HasEffect() const {
  qnD3DDevice* device = qnD3DDevice::Instance();
  return device && effect_id_ && device->GetEffect(effect_id_);
}

uint32_t qn3D_Shader::Begin() {
  qnD3DDevice* device = qnD3DDevice::Instance();
  pf::Effect* e = device ? device->GetEffect(effect_id_) : nullptr;
  uint32_t passes = 0;
  // A failed start counts as zero passes, whatever was written to the counter, so a loop over the
  // passes runs none.
  if (!e || !pf::Succeeded(e->Begin(&passes, 0))) return 0;
  return passes;
}

void qn3D_Shader::Pass(uint32_t index) {
  qnD3DDevice* device = qnD3DDevice::Instance();
  if (pf::Effect* e = device ? device->GetEffect(effect_id_) : nullptr) e->Pass(index);
}

void qn3D_Shader::End() {
  qnD3DDevice* device = qnD3DDevice::Instance();
  if (pf::Effect* e = device ? device->GetEffect(effect_id_) : nullptr) e->End();
}

void qn3D_Shader::SetTexture(const char* name, pf::Texture8* texture) {
  qnD3DDevice* device = qnD3DDevice::Instance();
  if (pf::Effect* e = device ? device->GetEffect(effect_id_) : nullptr)
    e->SetTexture(EffectParameterName(name).c_str(), texture);
}

void qn3D_Shader::SetColorDword(const char* name, uint32_t value) {
  qnD3DDevice* device = qnD3DDevice::Instance();
  if (pf::Effect* e = device ? device->GetEffect(effect_id_) : nullptr)
    e->SetDword(EffectParameterName(name).c_str(), value);
}

void qn3D_Shader::ReportNoVertexShader(uint32_t fvf) {
  if (!reported_.insert(fvf).second) return;
  pf::ConsoleNote("3D: a shader group without a vertex shader for vertex format 0x%X draws nothing (%s)", fvf,
                  code_.empty() ? "its program did not assemble" : "the device refused it");
}
