// The 3D pipeline of the software device on an 8 x 8 target: coverage,
// texturing through a matrix, perspective-correct colour, culling, near
// clipping, alpha test, depth, blending, fog and the stage cascade.
#include <gtest/gtest.h>

#include "draw3d_fixture.h"

namespace draw3d_test {

using qvrtest::ClipVertex;
using qvrtest::Draw3dTest;

TEST_F(Draw3dTest, TexturedQuadThroughAMatrix) {
  Open3d();
  // Object space [0, 1]^2 scaled by 2 and moved by -1 onto the view; the
  // matrix is given transposed, one column per register, as programs read it.
  UseProgram("vs.1.1\nm4x4 oPos, v0, c0\nmov oT0, v7\n");
  SetConstant(0, 2, 0, 0, -1);
  SetConstant(1, 0, 2, 0, -1);
  SetConstant(2, 0, 0, 1, 0);
  SetConstant(3, 0, 0, 0, 1);
  const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  qvrtest::Ref<pf::Texture8> tex;
  tex.p = MakeTexture(2, 2, pf::Fmt::A8R8G8B8, {texels, texels + 4});
  dev->SetTexture(0, tex.p);
  dev->SetTextureStageState(0, pf::Tss::ColorArg1, pf::TexArg::Texture);
  dev->SetTextureStageState(0, pf::Tss::AddressU, pf::Address::Clamp);
  dev->SetTextureStageState(0, pf::Tss::AddressV, pf::Address::Clamp);
  std::vector<ClipVertex> quad = {{0, 0, 0.5f, 1, 0, 0, 0, 1, 0, 0},
                                  {1, 0, 0.5f, 1, 0, 0, 0, 1, 1, 0},
                                  {0, 1, 0.5f, 1, 0, 0, 0, 1, 0, 1},
                                  {1, 1, 0.5f, 1, 0, 0, 0, 1, 1, 1}};
  ASSERT_EQ(Draw(quad, {0, 1, 2, 2, 1, 3}), pf::Hr::Ok);
  // Object y grows upwards, screen rows downwards: pixel (x, y) has u = x / 8
  // and v = (8 - y) / 8, so texel row 1 (v >= 0.5) covers rows 0-4.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int tx = x < 4 ? 0 : 1, ty = y <= 4 ? 1 : 0;
      EXPECT_EQ(Pixel(x, y), texels[ty * 2 + tx]) << x << "," << y;
    }
  dev->SetTexture(0, nullptr);
}

TEST_F(Draw3dTest, TriangleCoverageFollowsTheEdgeRule) {
  Open3d();
  UseProgram(qvrtest::kPassThrough);
  // Screen corners (0, 0), (8, 0), (0, 8): centres on the diagonal x + y = 8
  // lie on the right edge and stay outside.
  std::vector<ClipVertex> tri = {
      {-1, 1, 0.5f, 1, 1, 1, 1, 1, 0, 0}, {1, 1, 0.5f, 1, 1, 1, 1, 1, 0, 0}, {-1, -1, 0.5f, 1, 1, 1, 1, 1, 0, 0}};
  ASSERT_EQ(Draw(tri, {0, 1, 2}), pf::Hr::Ok);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, y), x + y < 8 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
}

TEST_F(Draw3dTest, ColoursArePerspectiveCorrect) {
  Open3d();
  UseProgram(qvrtest::kPassThrough);
  // The right edge is three times as far (w = 3) and red there; the screen
  // middle (x / w = 0) is a quarter of the way along the surface.
  std::vector<ClipVertex> strip = {{-1, 1, 0.5f, 1, 0, 0, 0, 1, 0, 0},
                                   {3, 3, 1.5f, 3, 1, 0, 0, 1, 0, 0},
                                   {-1, -1, 0.5f, 1, 0, 0, 0, 1, 0, 0},
                                   {3, -3, 1.5f, 3, 1, 0, 0, 1, 0, 0}};
  ASSERT_EQ(Draw(strip, QuadIndices()), pf::Hr::Ok);
  EXPECT_NEAR(Channel(Pixel(4, 4), 16), 64, 1);
  EXPECT_EQ(Channel(Pixel(0, 4), 16), 0);
  // Halfway between the middle and the right edge: x / w = 0.5 at t = 0.5.
  EXPECT_NEAR(Channel(Pixel(6, 4), 16), 128, 1);
}

TEST_F(Draw3dTest, CullingByScreenWinding) {
  Open3d();
  UseProgram(qvrtest::kPassThrough);
  std::vector<ClipVertex> tri = {
      {-1, 1, 0.5f, 1, 1, 1, 1, 1, 0, 0}, {1, 1, 0.5f, 1, 1, 1, 1, 1, 0, 0}, {-1, -1, 0.5f, 1, 1, 1, 1, 1, 0, 0}};
  struct Case {
    uint32_t cull;
    std::vector<uint16_t> order;  // {0, 1, 2} runs clockwise on the screen
    bool drawn;
  } cases[] = {{pf::Cull::None, {0, 1, 2}, true}, {pf::Cull::None, {0, 2, 1}, true}, {pf::Cull::Cw, {0, 1, 2}, false},
               {pf::Cull::Cw, {0, 2, 1}, true},   {pf::Cull::Ccw, {0, 1, 2}, true},  {pf::Cull::Ccw, {0, 2, 1}, false}};
  for (const Case& c : cases) {
    ClearTo(0xFF000000u);
    dev->SetRenderState(pf::Rs::CullMode, c.cull);
    ASSERT_EQ(Draw(tri, c.order), pf::Hr::Ok);
    EXPECT_EQ(Pixel(1, 1), c.drawn ? 0xFFFFFFFFu : 0xFF000000u) << c.cull << " " << c.order[1];
  }
}

TEST_F(Draw3dTest, NearPlaneClipsBeforeTheDivide) {
  Open3d();
  UseProgram(qvrtest::kPassThrough);
  // z runs from 0.5 at the bottom to -0.5 at the top: the upper half lies in
  // front of the near plane and is cut away.
  std::vector<ClipVertex> tri = {
      {-1, -1, 0.5f, 1, 1, 1, 1, 1, 0, 0}, {1, -1, 0.5f, 1, 1, 1, 1, 1, 0, 0}, {0, 1, -0.5f, 1, 1, 1, 1, 1, 0, 0}};
  ASSERT_EQ(Draw(tri, {0, 1, 2}), pf::Hr::Ok);
  EXPECT_EQ(Pixel(4, 6), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(4, 5), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(4, 3), 0xFF000000u);
  EXPECT_EQ(Pixel(4, 2), 0xFF000000u);
  // Wholly behind the eye (w < 0): a divide would have flipped it into view.
  ClearTo(0xFF000000u);
  for (ClipVertex& v : tri) v.x = -v.x, v.y = -v.y, v.z = -0.5f, v.w = -1;
  ASSERT_EQ(Draw(tri, {0, 1, 2}), pf::Hr::Ok);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, y), 0xFF000000u) << x << "," << y;
}

TEST_F(Draw3dTest, DepthOrderAndTransparentPixelsWriteNoDepth) {
  Open3d(true);
  UseProgram(qvrtest::kPassThrough);
  dev->SetRenderState(pf::Rs::ZEnable, 1);
  dev->SetRenderState(pf::Rs::ZWriteEnable, 1);
  dev->SetRenderState(pf::Rs::ZFunc, pf::Cmp::LessEqual);
  for (bool near_first : {false, true}) {
    dev->Clear(0, nullptr, pf::Clear::Target | pf::Clear::ZBuffer, 0xFF000000u, 1.0f, 0);
    auto near = FullQuad(0.3f, 0, 1, 0, 1), far = FullQuad(0.6f, 1, 0, 0, 1);
    ASSERT_EQ(Draw(near_first ? near : far, QuadIndices()), pf::Hr::Ok);
    ASSERT_EQ(Draw(near_first ? far : near, QuadIndices()), pf::Hr::Ok);
    EXPECT_EQ(Pixel(3, 3), 0xFF00FF00u) << near_first;
  }
  // A transparent quad in front, alpha-tested away, leaves the depth alone.
  dev->Clear(0, nullptr, pf::Clear::Target | pf::Clear::ZBuffer, 0xFF000000u, 1.0f, 0);
  dev->SetRenderState(pf::Rs::AlphaTestEnable, 1);
  dev->SetRenderState(pf::Rs::AlphaRef, 1);
  dev->SetRenderState(pf::Rs::AlphaFunc, pf::Cmp::GreaterEqual);
  ASSERT_EQ(Draw(FullQuad(0.2f, 0, 0, 1, 0), QuadIndices()), pf::Hr::Ok);
  ASSERT_EQ(Draw(FullQuad(0.5f, 1, 0, 0, 1), QuadIndices()), pf::Hr::Ok);
  EXPECT_EQ(Pixel(3, 3), 0xFFFF0000u);
}

TEST_F(Draw3dTest, BlendingOverTheTarget) {
  Open3d();
  UseProgram(qvrtest::kPassThrough);
  ClearTo(0xFF0000FFu);
  dev->SetRenderState(pf::Rs::AlphaBlendEnable, 1);
  dev->SetRenderState(pf::Rs::SrcBlend, pf::Blend::SrcAlpha);
  dev->SetRenderState(pf::Rs::DestBlend, pf::Blend::InvSrcAlpha);
  ASSERT_EQ(Draw(FullQuad(0.5f, 1, 0, 0, 0.5f), QuadIndices()), pf::Hr::Ok);
  uint32_t p = Pixel(5, 2);
  EXPECT_NEAR(Channel(p, 16), 128, 1);
  EXPECT_EQ(Channel(p, 8), 0);
  EXPECT_NEAR(Channel(p, 0), 127, 1);
}

TEST_F(Draw3dTest, VertexFogBlendsTowardsTheFogColour) {
  Open3d();
  UseProgram("vs.1.1\nmov oPos, v0\nmov oD0, v5\nmov oFog, c4.x\n");
  SetConstant(4, 0.25f, 0, 0, 0);
  dev->SetRenderState(pf::Rs::FogEnable, 1);
  dev->SetRenderState(pf::Rs::FogColor, 0x0000FF00u);
  ASSERT_EQ(Draw(FullQuad(0.5f, 1, 0, 0, 1), QuadIndices()), pf::Hr::Ok);
  uint32_t p = Pixel(2, 2);
  EXPECT_NEAR(Channel(p, 16), 64, 1);
  EXPECT_NEAR(Channel(p, 8), 191, 1);
  // Fog off: the colour as it is.
  dev->SetRenderState(pf::Rs::FogEnable, 0);
  ASSERT_EQ(Draw(FullQuad(0.5f, 1, 0, 0, 1), QuadIndices()), pf::Hr::Ok);
  EXPECT_EQ(Pixel(2, 2), 0xFFFF0000u);
}

TEST_F(Draw3dTest, SecondStageReadsItsOwnCoordinateSet) {
  Open3d();
  // Set 0 points at the black texel, set 1 at the white one.
  UseProgram("vs.1.1\nmov oPos, v0\nmov oD0, v5\nmov oT0, c0\nmov oT1, c1\n");
  SetConstant(0, 0.25f, 0.5f, 0, 1);
  SetConstant(1, 0.75f, 0.5f, 0, 1);
  qvrtest::Ref<pf::Texture8> tex;
  tex.p = MakeTexture(2, 1, pf::Fmt::A8R8G8B8, {0xFF000000u, 0xFFFFFFFFu});
  dev->SetTexture(1, tex.p);
  dev->SetTextureStageState(1, pf::Tss::ColorOp, pf::TexOp::Modulate);
  dev->SetTextureStageState(1, pf::Tss::ColorArg1, pf::TexArg::Texture);
  dev->SetTextureStageState(1, pf::Tss::ColorArg2, pf::TexArg::Current);
  dev->SetTextureStageState(1, pf::Tss::AlphaOp, pf::TexOp::SelectArg1);
  dev->SetTextureStageState(1, pf::Tss::AlphaArg1, pf::TexArg::Current);
  struct Case {
    uint32_t coord_index;
    uint32_t op;
    uint32_t want;
  } cases[] = {
      {1, pf::TexOp::Modulate, 0xFF808080u},  // grey x white
      {0, pf::TexOp::Modulate, 0xFF000000u},  // grey x black
      {1, pf::TexOp::Add, 0xFFFFFFFFu},       // grey + white, saturated
      {1, pf::TexOp::Subtract, 0xFF000000u},  // grey - white, below 0
  };
  for (const Case& c : cases) {
    dev->SetTextureStageState(1, pf::Tss::TexCoordIndex, c.coord_index);
    dev->SetTextureStageState(1, pf::Tss::ColorOp, c.op);
    if (c.op == pf::TexOp::Subtract) {
      dev->SetTextureStageState(1, pf::Tss::ColorArg1, pf::TexArg::Current);
      dev->SetTextureStageState(1, pf::Tss::ColorArg2, pf::TexArg::Texture);
    }
    ASSERT_EQ(Draw(FullQuad(0.5f, 128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1), QuadIndices()), pf::Hr::Ok);
    EXPECT_EQ(Pixel(4, 4), c.want) << c.coord_index << " op " << c.op;
  }
  // A third stage disabled ends the cascade; a stage's missing texture passes the colour on.
  dev->SetTexture(1, nullptr);
  ASSERT_EQ(Draw(FullQuad(0.5f, 128 / 255.0f, 0, 0, 1), QuadIndices()), pf::Hr::Ok);
  EXPECT_EQ(Pixel(4, 4), 0xFF800000u);
}

TEST_F(Draw3dTest, DrawsNothingWhenTheStreamOrIndicesDoNotFit) {
  Open3d();
  UseProgram(qvrtest::kPassThrough);
  auto quad = FullQuad(0.5f, 1, 1, 1, 1);
  struct Case {
    const char* why;
    std::vector<uint16_t> indices;
    uint32_t stride, start, triangles;
    pf::HResult want;
  } cases[] = {
      {"stride shorter than the declaration", QuadIndices(), 36, 0, 0, pf::Hr::InvalidCall},
      {"index past the last vertex", {0, 1, 4}, 40, 0, 0, pf::Hr::InvalidCall},
      {"triangles past the index buffer", QuadIndices(), 40, 3, 2, pf::Hr::InvalidCall},
  };
  for (const Case& c : cases) {
    ClearTo(0xFF000000u);
    EXPECT_EQ(Draw(quad, c.indices, c.stride, c.start, c.triangles), c.want) << c.why;
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u) << c.why;
  }
  // Without a vertex program there is no transform to run.
  dev->SetVertexShader(pf::Fvf::Xyz | pf::Fvf::Diffuse);
  EXPECT_EQ(Draw(quad, QuadIndices(), 16), pf::Hr::NotAvailable);
}

TEST_F(Draw3dTest, ProgramStreamEndsAtItsEndToken) {
  Open3d();
  // The tokens of a program end with the end token, nothing after it: the
  // device must not read on looking for a declaration's end.
  std::vector<uint32_t> tokens;
  ASSERT_EQ(pf::AssembleVertexShader(qvrtest::kPassThrough, &tokens, nullptr), pf::Hr::Ok);
  std::vector<uint32_t> exact(tokens);
  exact.shrink_to_fit();
  std::vector<uint32_t> decl = Declaration();
  uint32_t handle = 0;
  ASSERT_EQ(dev->CreateVertexShader(decl.data(), exact.data(), &handle, 0), pf::Hr::Ok);
  ASSERT_EQ(dev->SetVertexShader(handle), pf::Hr::Ok);
  ASSERT_EQ(Draw(FullQuad(0.5f, 0, 0, 1, 1), QuadIndices()), pf::Hr::Ok);
  EXPECT_EQ(Pixel(7, 7), 0xFF0000FFu);
  // A malformed program or declaration makes no shader.
  std::vector<uint32_t> broken = {0xFFFE0101u, 200u, pf::vs::kEndToken};
  EXPECT_EQ(dev->CreateVertexShader(decl.data(), broken.data(), &handle, 0), pf::Hr::InvalidCall);
  std::vector<uint32_t> bad_decl = {pf::vs::DeclStream(0), pf::vs::DeclReg(16, 0), pf::vs::kDeclEnd};
  EXPECT_EQ(dev->CreateVertexShader(bad_decl.data(), exact.data(), &handle, 0), pf::Hr::InvalidCall);
}

TEST_F(Draw3dTest, ConstantsOutsideTheFileAreRefused) {
  Open3d();
  const float four[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(dev->SetVertexShaderConstant(95, four, 1), pf::Hr::Ok);
  EXPECT_EQ(dev->SetVertexShaderConstant(95, four, 2), pf::Hr::InvalidCall);
  EXPECT_EQ(dev->SetVertexShaderConstant(96, four, 1), pf::Hr::InvalidCall);
  float back[4] = {};
  EXPECT_EQ(dev->GetVertexShaderConstant(95, back, 1), pf::Hr::Ok);
  EXPECT_EQ(back[3], 4.0f);
}

}  // namespace draw3d_test
