/*
 * Reads a binary table of named text blocks, turns its SHADER blocks into groups and register
 * bindings, and builds a shader for each group that has bindings. Load runs these steps in order;
 * Parse alone refills the groups and bindings and leaves the built shaders as they were.
 * SelectVariant then maps a draw's vertex format, texture count and lights to a shader,
 * remembering each answer in a cache of plain pointers into the shader map.
 */
#include "model3d/shader_file.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "model3d/shader.h"
#include "model3d/shader_constants.h"
#include "platform/gfx/d3d_types.h"

// The reader's helpers (a named namespace, so the one-file build of the
// library sees them nowhere else).
namespace shd_reading {

// Shader definition files are a few kilobytes; a larger one is not one.
constexpr uint64_t kMaxShdFileBytes = 16u << 20;

// Built byte by byte, so it works at any alignment and on any host byte order: 10 02 00 00 gives
// 0x210.
uint32_t ReadShdU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The lines are views into the buffer given to Parse, so blocks must not outlive it; the name is a
// copy.
struct ShdTextBlock {
  std::string name;
  std::vector<std::string_view> lines;
};

// An integer written in decimal (with an optional sign) or as 0x hexadecimal,
// nothing else on the line.
bool ParseShdInteger(std::string_view s, int64_t* out) {
  if (s.empty()) return false;
  std::string text(s);
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.c_str() + (hex ? 2 : 0);
  if (*begin == '\0' || (hex && (*begin == '-' || *begin == '+'))) return false;
  char* end = nullptr;
  long long v = std::strtoll(begin, &end, hex ? 16 : 10);
  // Accepts the signed and unsigned 32-bit ranges together: -2147483648 and 4294967295 pass,
  // 4294967296 does not. Longer numbers fail too, since strtoll clamps them to the 64-bit limits.
  if (*end != '\0' || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
  *out = v;
  return true;
}

// Spaces removed, split at the first '='; false for a line without one or
// with a side longer than the reader keeps.
bool SplitShdLine(std::string_view line, std::string* key, std::string* value) {
  std::string compact;
  for (char c : line)
    if (c != ' ') compact.push_back(c);
  size_t eq = compact.find('=');
  if (eq == std::string::npos) return false;
  *key = compact.substr(0, eq);
  *value = compact.substr(eq + 1);
  return key->size() <= kShdMaxKeyOrValue && value->size() <= kShdMaxKeyOrValue;
}

// Owns the blocks but only borrows the two maps, which must outlive it. It adds to them with
// emplace, so when a group number comes twice the first entry stays.
class ShdGroupReader {
 public:
  ShdGroupReader(std::vector<ShdTextBlock> blocks, std::map<uint32_t, qn3D_ShaderGroup>* groups,
                 std::map<uint32_t, qn3D_ShaderBindings>* bindings)
      : blocks_(std::move(blocks)), groups_(groups), bindings_(bindings) {}

  void Run() {
    for (const ShdTextBlock& b : blocks_)
      if (b.name == "SHADER") ShaderBlock(b);
  }

 private:
  struct Record {
    uint32_t group = 0;
    int32_t type = 0;
    std::string input, vs, ps, effect;
  };

  // A GROUP line closes the group before it, and the end of the block closes the last. The record
  // is not reset in between, so later groups inherit what they don't set: after GROUP=1, VS=A,
  // GROUP=2, group 2 uses A as well. An empty value such as "VS=" drops the inherited name.
  void ShaderBlock(const ShdTextBlock& block) {
    Record rec;
    bool current = false;
    for (std::string_view line : block.lines) {
      std::string key, value;
      if (!SplitShdLine(line, &key, &value)) continue;
      int64_t n = 0;
      if (key == "GROUP") {
        if (current) Finish(rec);
        // An unreadable number keeps the last one.
        if (ParseShdInteger(value, &n)) rec.group = static_cast<uint32_t>(n);
        current = true;
      } else if (key == "TYPE") {
        rec.type = ParseShdInteger(value, &n) ? static_cast<int32_t>(n) : 0;
      } else if (key == "INPUT" || key == "VS" || key == "PS" || key == "EFFECT") {
        if (value.size() > kShdMaxBlockName) continue;
        std::string& slot = key == "INPUT" ? rec.input : key == "VS" ? rec.vs : key == "PS" ? rec.ps : rec.effect;
        slot = value;
      }
    }
    if (current) Finish(rec);
  }

  // Joins all blocks of that name in file order. An empty name gives null, but a name that matches
  // no block gives an empty text.
  qnShaderText Text(const std::string& name) const {
    if (name.empty()) return nullptr;
    std::string text;
    for (const ShdTextBlock& b : blocks_) {
      if (b.name != name) continue;
      for (std::string_view line : b.lines) {
        text.append(line);
        text.append("\r\n");
      }
    }
    return std::make_shared<const std::string>(std::move(text));
  }

  void Finish(const Record& rec) {
    qn3D_ShaderBindings bind{rec.group, {}, {}};
    for (const ShdTextBlock& b : blocks_) {
      if (rec.input.empty() || b.name != rec.input) continue;
      for (std::string_view line : b.lines) {
        std::string key, value;
        int64_t reg = 0;
        if (!SplitShdLine(line, &key, &value)) continue;
        const int32_t code = ShaderConstantCode(key);
        if (code < 0 || !ParseShdInteger(value, &reg)) continue;
        // Values above INT32_MAX turn negative here (4294967295 becomes -1), and SetConstants
        // skips negative registers.
        bind.registers.push_back(static_cast<int32_t>(reg));
        bind.codes.push_back(code);
      }
    }
    // BuildShaders walks the bindings, so a group left without one is recorded but gets no shader.
    if (!bind.codes.empty()) bindings_->emplace(rec.group, std::move(bind));
    groups_->emplace(rec.group, qn3D_ShaderGroup{rec.group, rec.type, Text(rec.vs), Text(rec.ps), Text(rec.effect)});
  }

  std::vector<ShdTextBlock> blocks_;
  std::map<uint32_t, qn3D_ShaderGroup>* groups_;
  std::map<uint32_t, qn3D_ShaderBindings>* bindings_;
};

}  // namespace shd_reading

// Bits 0 and 1 hold position and normal, bits 4 up the usable texture count, then the directional,
// spot and point lights from bits 16, 20 and 24. Position, normal, 2 coordinate sets, 1 texture, 1
// directional and 2 point lights give 0x02010013. A light count above 15 would run into the next
// field.
uint32_t ShaderVariantKey(const qn3D_ShaderRequest& r) {
  const uint32_t coords = (r.fvf & pf::Fvf::TexCountMask) >> pf::Fvf::TexCountShift;
  const uint32_t t = coords < r.texture_count ? coords : r.texture_count;
  const uint32_t f = ((r.fvf & pf::Fvf::Xyz) ? 1u : 0u) | ((r.fvf & pf::Fvf::Normal) ? 2u : 0u) | t << 4;
  return r.point_lights << 24 | r.spot_lights << 20 | r.directional_lights << 16 | f;
}

qn3D_ShaderFile::qn3D_ShaderFile() = default;
qn3D_ShaderFile::~qn3D_ShaderFile() = default;

bool qn3D_ShaderFile::Parse(const uint8_t* data, size_t size) {
  using shd_reading::ReadShdU32;
  using shd_reading::ShdGroupReader;
  using shd_reading::ShdTextBlock;
  groups_.clear();
  bindings_.clear();
  if (!data || size < kShdHeaderSize || std::memcmp(data, kShdMagic, 4) != 0) return false;
  const uint64_t count = ReadShdU32(data + 4);
  // The 64-bit count keeps the product from wrapping, and this check also bounds the reserve
  // below.
  if (kShdHeaderSize + count * kShdRecordSize > size) return false;
  std::vector<ShdTextBlock> blocks;
  blocks.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* rec = data + kShdHeaderSize + i * kShdRecordSize;
    const void* nul = std::memchr(rec, '\0', kShdNameSize);
    if (!nul) return false;  // a name must end inside its record
    ShdTextBlock b;
    b.name.assign(reinterpret_cast<const char*>(rec), static_cast<const uint8_t*>(nul) - rec);
    const uint64_t lines = ReadShdU32(rec + 16), offset = ReadShdU32(rec + 20);
    // Testing the offset first keeps size - offset from wrapping. With 100 bytes and offset 90, 11
    // lines are refused.
    if (offset > size || lines > size - offset) return false;  // every line takes at least its NUL
    size_t at = static_cast<size_t>(offset);
    for (uint64_t l = 0; l < lines; ++l) {
      const void* end = std::memchr(data + at, '\0', size - at);
      if (!end) return false;  // the lines run out before the count does
      const size_t len = static_cast<const uint8_t*>(end) - (data + at);
      b.lines.emplace_back(reinterpret_cast<const char*>(data + at), len);
      at += len + 1;
    }
    blocks.push_back(std::move(b));
  }
  // Runs only once every record has passed, so a failed parse leaves both maps empty.
  ShdGroupReader(std::move(blocks), &groups_, &bindings_).Run();
  return true;
}

bool qn3D_ShaderFile::Load(const char* path) {
  qnSharedBufferRef block;
  if (!path || !ReadWholeFileInto(3, path, shd_reading::kMaxShdFileBytes, block)) return false;
  // Must finish before the block is released, because the parsed lines point into it; the group
  // texts are copies.
  const bool ok = Parse(block.data, block.size);
  block.Reset();
  if (!ok) return false;
  BuildShaders();
  return true;
}

void qn3D_ShaderFile::BuildShaders() {
  shaders_.clear();
  // The cached pointers refer to shaders just destroyed, so they must go too; pointers handed out
  // earlier are also dead.
  variants_.clear();
  for (const auto& [group, bind] : bindings_) {
    auto g = groups_.find(group);
    if (g == groups_.end()) continue;
    shaders_.emplace(group, std::make_unique<qn3D_Shader>(g->second, bind));
  }
}

qn3D_Shader* qn3D_ShaderFile::SelectVariant(const qn3D_ShaderRequest& request) {
  const uint32_t key = ShaderVariantKey(request);
  if (auto v = variants_.find(key); v != variants_.end()) return v->second;
  if (auto s = shaders_.find(key); s != shaders_.end()) return variants_[key] = s->second.get();
  const uint32_t coords = (request.fvf & pf::Fvf::TexCountMask) >> pf::Fvf::TexCountShift;
  const uint32_t t = coords < request.texture_count ? coords : request.texture_count;
  for (const auto& [group, shader] : shaders_) {
    // The fallback ignores lights. A group may not need a low bit the key lacks, and its texture
    // count must be equal: for key 0x02010013, group 0x11 fits and group 0x23 does not.
    if ((group & 0xF & ~(key & 0xF)) != 0 || ((group >> 4) & 0xF) != t) continue;
    return variants_[key] = shader.get();
  }
  // A miss is not cached, so the same request searches again next time.
  return nullptr;
}
