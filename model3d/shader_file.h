// Shader definition files: named blocks of text lines from which each
// variant group of a shader gets its vertex-shader text, effect text and the
// table that binds constant registers to engine values.
//
// File layout (little-endian): "SHD" and NUL; u32 block count n; n records
// of {char[16] name, NUL-terminated; u32 line count; u32 offset of the
// block's text from the start of the file}; the texts, each line
// NUL-terminated. Every count, offset, line and name is checked against the
// file before anything is read from it: a file that does not hold what its
// records say is refused as a whole.
//
// A "SHADER" block lists groups as KEY = VALUE lines (spaces removed, split
// at the first '='): GROUP starts a group (decimal or 0x hexadecimal), TYPE,
// INPUT (the binding block), VS, PS and EFFECT (text blocks) keep their value
// from one group to the next within the block. A binding block has lines
// NAME = register with the names of shader_constants.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline constexpr char kShdMagic[4] = {'S', 'H', 'D', '\0'};
inline constexpr size_t kShdHeaderSize = 8;
inline constexpr size_t kShdRecordSize = 24;
inline constexpr size_t kShdNameSize = 16;
// Longest key or value of a KEY = VALUE line, and longest block name a
// value may give (names longer than a record holds name no block).
inline constexpr size_t kShdMaxKeyOrValue = 127;
inline constexpr size_t kShdMaxBlockName = 31;

// A text built from blocks: each line followed by CR LF. Shared by a group
// and the shader made from it.
using qnShaderText = std::shared_ptr<const std::string>;

struct qn3D_ShaderGroup {
  uint32_t group = 0;
  int32_t type = 0;
  qnShaderText vs, ps, effect;  // null: the group names no such block
};

struct qn3D_ShaderBindings {
  uint32_t group = 0;
  std::vector<int32_t> registers;
  std::vector<int32_t> codes;  // qnShaderConstant
};

// What the draw path draws: the vertex format and how many lights and textures.
struct qn3D_ShaderRequest {
  uint32_t fvf = 0;
  uint32_t directional_lights = 0;
  uint32_t spot_lights = 0;
  uint32_t point_lights = 0;
  uint32_t texture_count = 0;  // the material's
};

// The variant key: lights in bits 16 and up (not cut to 4 bits each, so a
// count above 15 runs into the next field), position and normal bits and the
// usable texture count below.
uint32_t ShaderVariantKey(const qn3D_ShaderRequest& request);

class qn3D_Shader;

class qn3D_ShaderFile {
 public:
  qn3D_ShaderFile();
  ~qn3D_ShaderFile();
  qn3D_ShaderFile(const qn3D_ShaderFile&) = delete;
  qn3D_ShaderFile& operator=(const qn3D_ShaderFile&) = delete;

  // Reads the groups and bindings of a file's bytes; false (keeping
  // nothing) when the file is malformed.
  bool Parse(const uint8_t* data, size_t size);
  // Reads the file through the file manager (search mode 3) and makes a
  // shader for every group that has bindings.
  bool Load(const char* path);
  // Makes the shaders of the groups with bindings, in ascending group order.
  void BuildShaders();

  // The shader for a request: cached for its key; else the group of that
  // number; else the first group (ascending) whose position/normal bits lie
  // within the key's and whose texture count equals the request's; else null.
  qn3D_Shader* SelectVariant(const qn3D_ShaderRequest& request);

  const std::map<uint32_t, qn3D_ShaderGroup>& groups() const { return groups_; }
  const std::map<uint32_t, qn3D_ShaderBindings>& bindings() const { return bindings_; }
  const std::map<uint32_t, std::unique_ptr<qn3D_Shader>>& shaders() const { return shaders_; }

 private:
  std::map<uint32_t, qn3D_ShaderGroup> groups_;
  std::map<uint32_t, qn3D_ShaderBindings> bindings_;
  std::map<uint32_t, std::unique_ptr<qn3D_Shader>> shaders_;
  std::map<uint32_t, qn3D_Shader*> variants_;
};
