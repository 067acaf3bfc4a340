// Shader definition files: the reading rules, malformed files, the variant
// key and the choice of a group for a draw.
#include "model3d/shader_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model3d/shader.h"
#include "model3d/shader_constants.h"
#include "platform/gfx/d3d_types.h"
#include "tests/support/shd_writer.h"

namespace shader_file_test {

using qvrtest::MakeShd;
using qvrtest::ShdBlock;

std::unique_ptr<qn3D_ShaderFile> Parsed(const std::vector<ShdBlock>& blocks) {
  auto f = std::make_unique<qn3D_ShaderFile>();
  std::vector<uint8_t> bytes = MakeShd(blocks);
  EXPECT_TRUE(f->Parse(bytes.data(), bytes.size()));
  return f;
}

TEST(ShaderFile, GroupNumbersInHexOrDecimal) {
  for (const char* line : {"GROUP = 0x10013", "GROUP=65555", " G R O U P = 6 5 5 5 5 "}) {
    qn3D_ShaderFile f;
    std::vector<uint8_t> bytes = MakeShd({{"SHADER", {line, "INPUT = bind"}}, {"bind", {"M_WORLD = 4"}}});
    ASSERT_TRUE(f.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(f.groups().count(65555u), 1u) << line;
    EXPECT_EQ(f.bindings().count(65555u), 1u) << line;
  }
}

TEST(ShaderFile, KeysKeepTheirValueWithinAShaderBlock) {
  std::vector<uint8_t> bytes =
      MakeShd({{"SHADER", {"GROUP = 1", "TYPE = 7", "VS = basic", "EFFECT = fx", "GROUP = 2", "GROUP = zz", "PS = p"}},
               {"SHADER", {"GROUP = 3"}},
               {"basic", qvrtest::kShdBasicVs},
               {"basic", {"mov oT1, v7"}},
               {"fx", {"technique t { pass p { } }"}},
               {"p", {"ps.1.1"}}});
  qn3D_ShaderFile f;
  ASSERT_TRUE(f.Parse(bytes.data(), bytes.size()));
  const auto& g = f.groups();
  ASSERT_EQ(g.size(), 3u);
  // Texts join the lines of every block of that name, each line with CR LF.
  const std::string vs = "vs.1.1\r\nm4x4 oPos, v0, c0\r\nmov oD0, c8\r\nmov oT0, v7\r\nmov oT1, v7\r\n";
  ASSERT_TRUE(g.at(1).vs);
  EXPECT_EQ(*g.at(1).vs, vs);
  EXPECT_EQ(g.at(1).type, 7);
  // Group 2 inherits VS, TYPE and EFFECT; "zz" is no number, so the group
  // stays 2 and takes the PS that follows.
  ASSERT_TRUE(g.at(2).vs);
  EXPECT_EQ(*g.at(2).vs, vs);
  EXPECT_EQ(g.at(2).type, 7);
  ASSERT_TRUE(g.at(2).effect);
  EXPECT_FALSE(g.at(1).ps);
  // A new SHADER block starts empty.
  EXPECT_FALSE(g.at(3).vs);
  EXPECT_FALSE(g.at(3).effect);
  EXPECT_EQ(g.at(3).type, 0);
}

TEST(ShaderFile, BindingLinesWithKnownNamesAndIntegers) {
  auto f = Parsed({{"SHADER", {"GROUP = 0x13", "INPUT = bind", "VS = vs", "GROUP = 0x23", "INPUT = none"}},
                   {"bind",
                    {"M_WORLDVIEWPROJ = 0", "M_WORLD = 4", "V_DIFFUSE = 0x8", "M_WORLDX = 4", "V_AMBIENT = x", "V_ALL1",
                     "V_FOG_COEF = -3"}},
                   {"vs", qvrtest::kShdBasicVs}});
  ASSERT_EQ(f->bindings().count(0x13u), 1u);
  const qn3D_ShaderBindings& b = f->bindings().at(0x13);
  EXPECT_EQ(b.codes, (std::vector<int32_t>{kShaderConstWorldViewProj, kShaderConstWorld, kShaderConstDiffuse,
                                           kShaderConstFogCoef}));
  EXPECT_EQ(b.registers, (std::vector<int32_t>{0, 4, 8, -3}));
  // A group whose binding block is missing has no bindings and gets no shader.
  EXPECT_EQ(f->groups().count(0x23u), 1u);
  EXPECT_EQ(f->bindings().count(0x23u), 0u);
  f->BuildShaders();
  EXPECT_EQ(f->shaders().size(), 1u);
  EXPECT_EQ(f->shaders().count(0x13u), 1u);
  EXPECT_TRUE(f->shaders().at(0x13)->HasCode());
}

TEST(ShaderFile, MalformedFilesAreRefused) {
  std::vector<uint8_t> good = MakeShd({{"SHADER", {"GROUP = 1"}}, {"x", {"a", "b"}}});
  auto patched = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  const size_t rec1 = kShdHeaderSize + kShdRecordSize;
  std::vector<uint8_t> unterminated = good;
  for (size_t i = 0; i < kShdNameSize; ++i) unterminated[rec1 + i] = 'N';
  std::vector<uint8_t> cut = good;
  cut.pop_back();  // the last line loses its NUL
  struct Bad {
    const char* why;
    std::vector<uint8_t> bytes;
  } bad[] = {
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
      {"magic", patched(0, 0x00444853u ^ 0x20)},
      {"block count past the file", patched(4, 0x0AAAAAABu)},
      {"block count one too many", patched(4, 3)},
      {"offset past the file", patched(rec1 + 20, static_cast<uint32_t>(good.size()) + 1)},
      {"line count too high", patched(rec1 + 16, 3)},
      {"huge line count", patched(rec1 + 16, 0xFFFFFFFFu)},
      {"name without its NUL", unterminated},
      {"last line without its NUL", cut},
  };
  for (const Bad& b : bad) {
    qn3D_ShaderFile f;
    EXPECT_FALSE(f.Parse(b.bytes.data(), b.bytes.size())) << b.why;
    EXPECT_TRUE(f.groups().empty()) << b.why;
  }
  qn3D_ShaderFile f;
  EXPECT_TRUE(f.Parse(good.data(), good.size()));
  std::vector<uint8_t> empty_at_end = patched(rec1 + 20, static_cast<uint32_t>(good.size()));
  for (int i = 0; i < 4; ++i) empty_at_end[rec1 + 16 + i] = 0;
  EXPECT_TRUE(f.Parse(empty_at_end.data(), empty_at_end.size())) << "a block of no lines may sit at the very end";
}

TEST(ShaderFile, LongLinesAreSkipped) {
  std::string long_value(kShdMaxKeyOrValue + 1, '7');
  std::string long_name(kShdMaxBlockName + 1, 'v');
  auto f =
      Parsed({{"SHADER", {"GROUP = 5", "VS = vs", "VS = " + long_name, "GROUP = " + long_value}}, {"vs", {"vs.1.1"}}});
  ASSERT_EQ(f->groups().size(), 1u) << "the over-long GROUP line is not read";
  ASSERT_TRUE(f->groups().at(5).vs) << "the over-long name leaves the earlier one";
  EXPECT_EQ(*f->groups().at(5).vs, "vs.1.1\r\n");
}

TEST(ShaderVariant, KeyOfARequest) {
  constexpr uint32_t kXyzNormalTex1 = pf::Fvf::Xyz | pf::Fvf::Normal | pf::Fvf::Tex1;
  struct KeyCase {
    qn3D_ShaderRequest request;
    uint32_t key;
  } cases[] = {
      {{kXyzNormalTex1, 1, 0, 0, 2}, 0x10013u},  // t = min(1 set, 2 textures)
      {{kXyzNormalTex1, 0, 0, 0, 0}, 0x3u},      // no texture: t = 0
      {{pf::Fvf::Xyz | 0x200, 0, 0, 0, 5}, 0x21u},
      {{pf::Fvf::XyzRhw, 0, 0, 0, 0}, 0x0u},  // XYZRHW lacks the 0x002 bit
      {{pf::Fvf::XyzB1 | pf::Fvf::Normal, 0, 0, 0, 0}, 0x3u},
      {{kXyzNormalTex1, 2, 3, 4, 1}, 0x4320013u},
      {{kXyzNormalTex1, 16, 0, 0, 1}, 0x100013u},  // 16 lights run into the spot field
  };
  for (const KeyCase& c : cases) EXPECT_EQ(ShaderVariantKey(c.request), c.key) << std::hex << c.key;
}

TEST(ShaderVariant, SelectionOrder) {
  // Groups with bindings: 0x10013, 0x13, 0x11, 0x1000013; 0x3 has none.
  auto f =
      Parsed({{"SHADER",
               // a group takes the values its keys have when the next GROUP (or the
               // block's end) finishes it: 0x3 is finished before INPUT is given
               {"GROUP = 0x3", "GROUP = 0x10013", "INPUT = bind", "GROUP = 0x13", "GROUP = 0x11", "GROUP = 0x1000013"}},
              {"bind", {"V_ALL1 = 0"}}});
  f->BuildShaders();
  auto shader = [&](uint32_t g) { return f->shaders().at(g).get(); };
  constexpr uint32_t kFvf = pf::Fvf::Xyz | pf::Fvf::Normal | pf::Fvf::Tex1;
  struct SelectCase {
    qn3D_ShaderRequest request;
    uint32_t group;  // 0: none
  } cases[] = {
      {{kFvf, 1, 0, 0, 1}, 0x10013},  // exact
      {{kFvf, 0, 0, 0, 1}, 0x13},     // exact
      // No group for these lights: the first (ascending) whose position and
      // normal bits lie within the key's and whose texture count matches.
      {{kFvf, 3, 2, 0, 1}, 0x11},
      {{kFvf, 0, 0, 1, 1}, 0x1000013},                     // exact (a point light)
      {{pf::Fvf::Xyz | pf::Fvf::Tex1, 1, 0, 0, 1}, 0x11},  // no normal: only 0x11 lies within the key
      {{kFvf, 0, 0, 0, 0}, 0},                             // t = 0: 0x3 would fit but has no shader
      {{pf::Fvf::Normal | pf::Fvf::Tex1, 0, 0, 0, 1}, 0},
  };
  for (const SelectCase& c : cases) {
    qn3D_Shader* want = c.group ? shader(c.group) : nullptr;
    EXPECT_EQ(f->SelectVariant(c.request), want) << std::hex << c.group;
    EXPECT_EQ(f->SelectVariant(c.request), want) << "cached " << std::hex << c.group;
  }
}

}  // namespace shader_file_test
