// A shader group made usable on the engine's device: declarations per
// vertex format, vertex shaders made once, constants uploaded by binding,
// the group's effect.
#include "model3d/shader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/file_manager.h"
#include "graphics/d3d_device.h"
#include "model3d/shader_library.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "platform/gfx/vs_tokens.h"
#include "tests/support/shd_writer.h"
#include "tests/support/temp_dir.h"

namespace shader_test {

using namespace pf::vs;

// Runs shader groups on a real engine device over the software adapter and reads registers and
// render states back to see what reached it. The fixture makes the window and the device; a
// qn3D_Shader is then built from a group's texts and its bindings without being handed that
// device, so one must exist first. SetConstants uploads the bound values, VertexShaderFor makes or
// returns the shader for a vertex format, and Begin, Pass and End run the effect. The plain tests
// cover declaration tokens, a smaller constant file and the library's search for files.
class ShaderOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The adapter has to be chosen before Create, which makes the device on it.
    pf::SetAdapterConfig(pf::SoftwareAdapter());
    window_ = std::make_unique<pf::MemoryWindow>(16, 16);
    device_ = std::make_unique<qnD3DDevice>();
    ASSERT_EQ(device_->Create(window_.get(), 0), 1);
  }
  void TearDown() override {
    // The device goes first, while its window and the adapter settings are still there.
    device_.reset();
    pf::ClearAdapterConfig();
  }

  // Builds by hand what the parser would deliver: lines joined with CR LF. An empty list leaves
  // the text pointer null, which means the group has no such part, not an empty one.
  static qn3D_ShaderGroup Group(const std::vector<std::string>& vs, const std::vector<std::string>& effect) {
    qn3D_ShaderGroup g;
    auto join = [](const std::vector<std::string>& lines) {
      std::string s;
      for (const std::string& l : lines) s += l + "\r\n";
      return std::make_shared<const std::string>(s);
    };
    if (!vs.empty()) g.vs = join(vs);
    if (!effect.empty()) g.effect = join(effect);
    return g;
  }

  // Each register is four floats, so register r starts at index 4 * (r - first) of the result.
  std::vector<float> Constants(uint32_t first, uint32_t count) {
    std::vector<float> out(count * 4);
    EXPECT_EQ(device_->GetDevice()->GetVertexShaderConstant(first, out.data(), count), pf::Hr::Ok);
    return out;
  }

  // Declared before device_, so it is destroyed after it; the device was created with a plain
  // pointer to this window.
  std::unique_ptr<pf::MemoryWindow> window_;
  std::unique_ptr<qnD3DDevice> device_;
};

TEST(ShaderDeclaration, TokensPerVertexFormat) {
  // The tokens follow the order of the vertex data, but the register numbers are fixed by meaning:
  // position 0, blend weight 1, normal 3, diffuse 5, specular 6, texture sets from 7 up. A part
  // the format lacks leaves a gap in the numbers.
  struct DeclCase {
    uint32_t fvf;
    std::vector<uint32_t> tokens;
  } cases[] = {
      {pf::Fvf::Xyz | pf::Fvf::Normal | pf::Fvf::Tex1,
       {DeclStream(0), DeclReg(0, DeclType::Float3), DeclReg(3, DeclType::Float3), DeclReg(7, DeclType::Float2),
        kDeclEnd}},
      {pf::Fvf::XyzRhw | pf::Fvf::Diffuse,
       {DeclStream(0), DeclReg(0, DeclType::Float4), DeclReg(5, DeclType::Float4), kDeclEnd}},
      {pf::Fvf::XyzB1 | pf::Fvf::Specular | 0x200,
       {DeclStream(0), DeclReg(0, DeclType::Float3), DeclReg(1, DeclType::Float1), DeclReg(6, DeclType::Float4),
        DeclReg(7, DeclType::Float2), DeclReg(8, DeclType::Float2), kDeclEnd}},
  };
  for (const DeclCase& c : cases) EXPECT_EQ(qn3D_Shader::DeclarationFor(c.fvf), c.tokens) << std::hex << c.fvf;
  // The table builds its expected tokens with the same helpers, so the raw numbers are pinned
  // here. In 0x40010007 the low bits hold register 7 and the 1 above them the type Float2.
  EXPECT_EQ(DeclStream(0), 0x20000000u);
  EXPECT_EQ(DeclReg(7, DeclType::Float2), 0x40010007u);
}

TEST_F(ShaderOnDevice, ConstantsGoToTheirRegistersAndStayInTheFile) {
  qn3D_ShaderBindings b;
  // View at 8 (4 registers), ambient at 95 (the last register), and three
  // bindings that would reach outside the file.
  b.codes = {kShaderConstView, kShaderConstAmbient, kShaderConstWorld, kShaderConstDiffuse, kShaderConstAll1};
  // The world matrix at 93 would need 93 to 96, one past the last register; -1 and 96 lie outside
  // from the start. The view at 8 takes 8 to 11.
  b.registers = {8, 95, 93, -1, 96};
  qn3D_Shader s(Group(qvrtest::kShdBasicVs, {}), b);
  ASSERT_TRUE(s.HasCode());
  qnShaderConstantValues v;
  for (int k = 0; k < 16; ++k) v.value[kShaderConstView][k] = static_cast<float>(k + 1);
  for (int k = 0; k < 4; ++k) v.value[kShaderConstAmbient][k] = 0.5f + k;
  for (int code : {kShaderConstWorld, kShaderConstDiffuse, kShaderConstAll1})
    for (int k = 0; k < 16; ++k) v.value[code][k] = 99.0f;
  // Taken before the upload, so the untouched registers are compared with what the device held and
  // not with an assumed zero. The 99s of the refused bindings would show up against it.
  const std::vector<float> before = Constants(0, 96);
  const uint32_t fvf = pf::Fvf::Xyz | pf::Fvf::Normal | pf::Fvf::Tex1;
  s.SetConstants(fvf, v);
  std::vector<float> after = Constants(0, 96);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(after[8 * 4 + k], k + 1.0f) << k;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(after[95 * 4 + k], 0.5f + k);
  for (int r = 0; r < 96; ++r) {
    // Skips the registers that were meant to change, 8 to 11 and 95, which were checked above.
    if (r >= 8 && (r <= 11 || r == 95)) continue;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(after[r * 4 + k], before[r * 4 + k]) << "register " << r;
  }
  // The format's shader is made once; another format gets its own.
  const uint32_t handle = s.VertexShaderFor(fvf);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(s.VertexShaderFor(fvf), handle);
  EXPECT_NE(s.VertexShaderFor(fvf | pf::Fvf::Diffuse), handle);
}

TEST(ShaderConstantFile, BindingsFollowTheDevicesConstantCount) {
  // A device that reports 16 constant registers: a binding at 13 (4 wide)
  // would leave its file, even though this device stores more.
  pf::AdapterConfig a = pf::SoftwareAdapter();
  // Must be set before the device is created for the limit to count.
  a.caps.MaxVertexShaderConst = 16;
  pf::SetAdapterConfig(a);
  auto window = std::make_unique<pf::MemoryWindow>(8, 8);
  auto device = std::make_unique<qnD3DDevice>();
  ASSERT_EQ(device->Create(window.get(), 0), 1);
  qn3D_ShaderBindings b;
  b.codes = {kShaderConstWorld, kShaderConstView};
  // World takes 12 to 15 and just fits into 16 registers; view would take 13 to 16 and is dropped
  // whole. The two overlap, so even a partly written view would show as 2 in registers 13 to 15.
  b.registers = {12, 13};
  qn3D_Shader s(qn3D_ShaderGroup{0, 0, std::make_shared<const std::string>("vs.1.1\r\nmov oPos, v0\r\n"), {}, {}}, b);
  qnShaderConstantValues v;
  for (int k = 0; k < 16; ++k) v.value[kShaderConstWorld][k] = 1.0f, v.value[kShaderConstView][k] = 2.0f;
  s.SetConstants(pf::Fvf::Xyz, v);
  float got[8 * 4] = {};
  // The device itself stores more than it reports, so registers 16 to 19 can be read back to show
  // that nothing was written there.
  ASSERT_EQ(device->GetDevice()->GetVertexShaderConstant(12, got, 8), pf::Hr::Ok);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(got[k], 1.0f) << k;   // 12-15: inside
  for (int k = 16; k < 32; ++k) EXPECT_EQ(got[k], 0.0f) << k;  // 16-19: not written
  device.reset();
  pf::ClearAdapterConfig();
}

TEST_F(ShaderOnDevice, WithoutCodeNothingIsSetOrMadeCurrent) {
  qn3D_ShaderBindings b;
  b.codes = {kShaderConstAll1};
  b.registers = {0};
  // The second line does not assemble. The group has a text but no code, and then neither the
  // constants nor a shader handle may appear.
  qn3D_Shader s(Group({"vs.1.1", "bogus r0"}, {}), b);
  EXPECT_FALSE(s.HasCode());
  qnShaderConstantValues v;
  v.value[kShaderConstAll1][0] = 1.0f;
  s.SetConstants(pf::Fvf::Xyz, v);
  EXPECT_EQ(Constants(0, 1)[0], 0.0f);
  EXPECT_EQ(s.VertexShaderFor(pf::Fvf::Xyz), 0u);
}

TEST_F(ShaderOnDevice, TheGroupsEffect) {
  qn3D_ShaderBindings b;
  b.codes = {kShaderConstAll1};
  b.registers = {0};
  qn3D_Shader s(Group(qvrtest::kShdBasicVs, qvrtest::kShdBasicEffect), b);
  ASSERT_TRUE(s.HasEffect());
  s.SetColorDword("fogcolour", 0xFF123456u);  // the first four characters name it
  // Begin returns the number of passes, one for this effect; the colour reaches the device only
  // with the pass.
  EXPECT_EQ(s.Begin(), 1u);
  s.Pass(0);
  uint32_t fog = 0;
  device_->GetDevice()->GetRenderState(pf::Rs::FogColor, &fog);
  EXPECT_EQ(fog, 0xFF123456u);
  s.End();
  device_->GetDevice()->GetRenderState(pf::Rs::FogColor, &fog);
  // End puts back the render state that the pass changed.
  EXPECT_EQ(fog, 0u);
  qn3D_Shader broken(Group(qvrtest::kShdBasicVs, {"technique {"}), b);
  EXPECT_FALSE(broken.HasEffect());
  // Without an effect there are 0 passes, so a loop over them does nothing.
  EXPECT_EQ(broken.Begin(), 0u);
}

TEST(ShaderLibrary, FindsFilesByNameAndRetriesMissingOnes) {
  qvrtest::TempDir dir;
  // The mount and the library use relative paths, so the test works inside the temporary folder
  // and has to go back at the end.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    // The category's archive is absent; its folder holds the loose files.
    std::filesystem::create_directories("shd");
    qnFileManager manager;
    manager.Mount("shd.int", "shd", "shd", nullptr);
    qn3D_ShaderLibrary library("shd.int", "shd");
    // Asked before the file exists: a miss must not be remembered, or the call after the file is
    // written would fail too.
    EXPECT_EQ(library.Find("Common"), nullptr);
    std::vector<uint8_t> bytes = qvrtest::MakeShd({{"SHADER", {"GROUP = 0x13", "INPUT = bind", "VS = vs"}},
                                                   {"bind", {"M_WORLD = 4"}},
                                                   {"vs", qvrtest::kShdBasicVs}});
    dir.WriteFile("shd/Common.shd", std::string(bytes.begin(), bytes.end()));
    // Three bytes are less than a header, so the file is found but cannot be parsed, and that also
    // gives null.
    dir.WriteFile("shd/Broken.shd", "SHD");
    qn3D_ShaderFile* f = library.Find("Common");
    ASSERT_NE(f, nullptr) << "a file that appeared is found on the next call";
    // The same pointer comes back, so the file is parsed once and kept by the library.
    EXPECT_EQ(library.Find("Common"), f);
    // Find also builds the shaders; the caller needs no BuildShaders call of its own.
    EXPECT_EQ(f->shaders().count(0x13u), 1u);
    EXPECT_EQ(library.Find("Broken"), nullptr);
    EXPECT_EQ(library.Find(std::string(400, 'x').c_str()), nullptr);
  }
  // The inner block has ended the library and the manager by now. The folder is left before dir is
  // destroyed, since some systems refuse to delete the current directory.
  std::filesystem::current_path(previous);
}

}  // namespace shader_test
