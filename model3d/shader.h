// qn3D_Shader: one group of a shader definition file made usable. Its
// vertex-shader text is assembled once and its effect compiled once (on the
// engine's device); a vertex shader is made for each vertex format it is
// drawn with; its bindings say which constant registers get which values.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "model3d/shader_constants.h"
#include "model3d/shader_file.h"

namespace pf {
class Texture8;
}

// The values of every constant code for one draw (matrices already
// transposed: 4 registers of 4 floats; vectors in the first 4 floats).
struct qnShaderConstantValues {
  float value[kShaderConstCount][16] = {};
};

// The material's colours, filled before each constant upload.
struct qnShaderMaterialBlock {
  float diffuse[4] = {};
  float ambient[4] = {};
  float specular[4] = {};
  float emission[4] = {};
  float reflectivity = 0.0f;
};

class qn3D_Shader {
 public:
  qn3D_Shader(const qn3D_ShaderGroup& group, const qn3D_ShaderBindings& bindings);
  ~qn3D_Shader();
  qn3D_Shader(const qn3D_Shader&) = delete;
  qn3D_Shader& operator=(const qn3D_Shader&) = delete;

  // The declaration made for a vertex format: stream 0; position (XYZ:
  // register 0 as 3 floats; XYZRHW: 4 floats; other position kinds: 3
  // floats and register 1 as 1 float); normal register 3; diffuse register 5
  // and specular register 6 as 4 floats; coordinate set j register 7 + j as
  // 2 floats; the end.
  static std::vector<uint32_t> DeclarationFor(uint32_t fvf);

  // The vertex shader for a format, made at its first use (0 when there is
  // no assembled code or the device refuses; a 0 is kept too).
  uint32_t VertexShaderFor(uint32_t fvf);

  // Sets every bound constant from `values` and makes the format's vertex
  // shader current; nothing without a vertex shader. A binding whose
  // registers do not all lie inside the device's constant file is skipped.
  void SetConstants(uint32_t fvf, const qnShaderConstantValues& values);

  // The group's effect (through the device's effect table).
  bool HasEffect() const;
  uint32_t Begin();
  void Pass(uint32_t index);
  void End();
  // Names are their first four characters.
  void SetTexture(const char* name, pf::Texture8* texture);
  void SetColorDword(const char* name, uint32_t value);

  // Says once per vertex format that groups of it are not drawn: there is no
  // vertex shader for it (no assembled code, or the device refused it).
  void ReportNoVertexShader(uint32_t fvf);

  bool HasCode() const { return !code_.empty(); }
  const std::vector<uint32_t>& code() const { return code_; }
  uint32_t effect_id() const { return effect_id_; }
  const qn3D_ShaderBindings& bindings() const { return bindings_; }
  int32_t type() const { return type_; }
  qnShaderMaterialBlock& material() { return material_; }

 private:
  qnShaderText vs_, ps_, effect_;
  int32_t type_ = 0;
  qn3D_ShaderBindings bindings_;
  std::vector<uint32_t> code_;
  uint32_t effect_id_ = 0;
  std::map<uint32_t, uint32_t> vertex_shaders_;  // FVF -> handle
  qnShaderMaterialBlock material_;
  std::set<uint32_t> reported_;
};
