// Effects on the software device: the language, passes, parameters and the
// state an effect leaves behind.
#include "platform/gfx/effect.h"

#include <gtest/gtest.h>

#include <string>

#include "device_fixture.h"
#include "platform/gfx/effect_object.h"
#include "platform/gfx/effect_parser.h"

namespace effect_test {

using qvrtest::DeviceTest;
using qvrtest::Ref;

// Shared by the pass test and the parser test, which check it by exact counts: two passes in the
// first technique, a second pass named P1, and one state the parser does not know. Adding a pass
// or another unknown state here means changing those expectations too.
constexpr const char* kTwoPasses = R"(
// the parameters the engine sets
texture tex0;
dword fogc = 0xFF102030;
float start = 2.5;
vector tint = {1, 0.5, 0, 1};
vertexshader vs = decl { stream 0; float v0[3]; } asm { vs.1.1
  mov oPos, v0 };
pixelshader ps = asm { ps.1.1 tex t0 mov r0, t0 };

technique Main
{
    pass P0
    {
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse | AlphaReplicate;
        AddressU[0] = Clamp;
        ZWriteEnable = False;
        WorldMatrix[0] = 1;   /* not a device state here: noted, not fatal */
        PixelShader = <ps>;
    }
    pass P1
    {
        AlphaBlendEnable = TRUE;
        SrcBlend = One;
        DestBlend = InvSrcAlpha;
        FogEnable = true;
        FogColor = <fogc>;
        FogStart = 2.5;
        CullMode = CCW;
        MinFilter[1] = Linear;
        VertexShader = <vs>;
    }
}
technique Unused { pass { ZEnable = False; } }
)";

// Open must run before Make, because Make hands the fixture's device to the new effect. Tests that
// call ParseEffect directly need no device.
class EffectTest : public DeviceTest {
 protected:
  // Checks the creation result against want but still returns the effect, which may be null, so
  // callers test the pointer themselves. The length passed is strlen, without the closing zero.
  Ref<pf::Effect> Make(const char* text, pf::HResult want = pf::Hr::Ok) {
    Ref<pf::Effect> e;
    EXPECT_EQ(pf::CreateEffect(dev.p, text, static_cast<uint32_t>(std::strlen(text)), e.out()), want) << text;
    return e;
  }
  // v starts at 0 so the comparison has a definite value even if the call writes nothing.
  uint32_t Rs(uint32_t state) {
    uint32_t v = 0;
    dev->GetRenderState(state, &v);
    return v;
  }
  // Reads one stage's state in the same way as Rs does for render states.
  uint32_t Tss(uint32_t stage, uint32_t type) {
    uint32_t v = 0;
    dev->GetTextureStageState(stage, type, &v);
    return v;
  }
};

TEST_F(EffectTest, TwoPassesApplyTheirStatesAndEndRestoresThem) {
  Open(8, 8);
  Ref<pf::Effect> fx = Make(kTwoPasses);
  ASSERT_NE(fx.p, nullptr);
  Ref<pf::Texture8> tex, before;
  tex.p = MakeTexture(1, 1, pf::Fmt::A8R8G8B8, {0xFFFFFFFFu});
  before.p = MakeTexture(1, 1, pf::Fmt::A8R8G8B8, {0xFF000000u});
  // A bound texture and an odd fog colour are set before Begin, so that End has to bring back
  // these values and not merely the defaults.
  dev->SetTexture(0, before.p);
  dev->SetRenderState(pf::Rs::FogColor, 7);
  // Names are compared on their first four characters.
  EXPECT_EQ(fx->SetTexture("tex0", tex.p), pf::Hr::Ok);
  // "fogcolour" reaches the parameter fogc because both begin with "fogc". The new value replaces
  // the declared 0xFF102030 and is what pass 1 must apply.
  EXPECT_EQ(fx->SetDword("fogcolour", 0xFFABCDEFu), pf::Hr::Ok);
  // No declared parameter begins with "nope", so the call is refused.
  EXPECT_EQ(fx->SetDword("nope", 1), pf::Hr::InvalidCall);
  EXPECT_EQ(fx->SetTexture("fogc", tex.p), pf::Hr::InvalidCall) << "not a texture parameter";

  uint32_t passes = 0;
  // The count covers the first technique, so the single pass of Unused does not add to it.
  ASSERT_EQ(fx->Begin(&passes, 0), pf::Hr::Ok);
  EXPECT_EQ(passes, 2u);
  ASSERT_EQ(fx->Pass(0), pf::Hr::Ok);
  Ref<pf::Texture8> bound;
  dev->GetTexture(0, bound.out());
  EXPECT_EQ(bound.p, tex.p);
  // Names joined with | in the text are combined into one value, flag included.
  EXPECT_EQ(Tss(0, pf::Tss::ColorArg2), pf::TexArg::Diffuse | pf::TexArg::AlphaReplicate);
  EXPECT_EQ(Tss(0, pf::Tss::AddressU), pf::Address::Clamp);
  EXPECT_EQ(Rs(pf::Rs::ZWriteEnable), 0u);
  ASSERT_EQ(fx->Pass(1), pf::Hr::Ok);
  EXPECT_EQ(Rs(pf::Rs::AlphaBlendEnable), 1u);
  EXPECT_EQ(Rs(pf::Rs::SrcBlend), pf::Blend::One);
  EXPECT_EQ(Rs(pf::Rs::DestBlend), pf::Blend::InvSrcAlpha);
  EXPECT_EQ(Rs(pf::Rs::FogColor), 0xFFABCDEFu);
  // Float states travel as their bit pattern: 2.5f is stored as 0x40200000, not as the integer 2.
  EXPECT_EQ(Rs(pf::Rs::FogStart), std::bit_cast<uint32_t>(2.5f));
  EXPECT_EQ(Rs(pf::Rs::CullMode), pf::Cull::Ccw);
  EXPECT_EQ(Tss(1, pf::Tss::MinFilter), pf::Filter::Linear);
  // Valid indices are 0 and 1. The refused call leaves the effect begun, so the End below still
  // succeeds.
  EXPECT_EQ(fx->Pass(2), pf::Hr::InvalidCall);
  ASSERT_EQ(fx->End(), pf::Hr::Ok);

  // Everything the passes touched is as it was.
  dev->GetTexture(0, bound.out());
  EXPECT_EQ(bound.p, before.p);
  // 7 is the value set before Begin, not the colour pass 1 applied.
  EXPECT_EQ(Rs(pf::Rs::FogColor), 7u);
  EXPECT_EQ(Rs(pf::Rs::ZWriteEnable), 1u);
  EXPECT_EQ(Rs(pf::Rs::AlphaBlendEnable), 0u);
  EXPECT_EQ(Rs(pf::Rs::CullMode), pf::Cull::None);
  EXPECT_EQ(Tss(0, pf::Tss::ColorArg2), pf::TexArg::Current);
  EXPECT_EQ(Tss(1, pf::Tss::MinFilter), pf::Filter::Point);
  // A second End has no matching Begin and is refused.
  EXPECT_EQ(fx->End(), pf::Hr::InvalidCall);
  // Unbinds the texture while the local reference to it is still in scope.
  dev->SetTexture(0, nullptr);
}

TEST_F(EffectTest, UnknownStatesAreNotedNotFatal) {
  pf::EffectDesc desc;
  std::string error;
  ASSERT_TRUE(pf::ParseEffect(kTwoPasses, &desc, &error)) << error;
  // WorldMatrix[0] in P0 is the one assignment that gives a warning, and parsing still succeeds.
  ASSERT_EQ(desc.warnings.size(), 1u);
  EXPECT_NE(desc.warnings[0].find("WorldMatrix"), std::string::npos);
  ASSERT_EQ(desc.passes.size(), 2u) << "the first technique only";
  EXPECT_EQ(desc.passes[1].name, "P1");
  // The shader texts are kept.
  bool kept = false;
  // kept stays false both when no parameter is named vs and when its text was lost.
  for (const pf::EffectParameter& p : desc.parameters)
    if (p.name == "vs") kept = p.text.find("mov oPos, v0") != std::string::npos;
  EXPECT_TRUE(kept);
}

TEST_F(EffectTest, TextsThatAreNoEffectGiveNone) {
  Open(8, 8);
  const char* bad[] = {
      "broken",
      "",
      "texture tex0;",                                    // no technique
      "technique t { pass p { ZEnable = ; } }",           // no value
      "technique t { pass p { Texture[0] = <tex0>; } }",  // undeclared parameter
      "technique t { pass p { ZEnable = True } }",        // missing ';'
      "technique t { pass p { ZEnable = True; }",         // unclosed technique
      "technique t { pass p { /* open comment } }",
      "technique t { pass p { VertexShader = asm { vs.1.1 ; } }",  // unclosed block
      "dword x = 12ab; technique t { pass p { } }",                // bad number
      "dword x = 2.2e28; technique t { pass p { } }",              // whole number out of range
      "dword x = -5e9; technique t { pass p { } }",
      "colour x; technique t { pass p { } }",  // unknown type
      "technique t { pass p { AlphaRef[ = 1; } }",
  };
  // Each text must fail with InvalidCall and also leave the output pointer null.
  for (const char* text : bad) {
    Ref<pf::Effect> e = Make(text, pf::Hr::InvalidCall);
    EXPECT_EQ(e.p, nullptr) << text;
  }
  // An empty technique is an effect of one pass that does nothing.
  Ref<pf::Effect> e = Make("technique t { pass p { } }");
  uint32_t passes = 0;
  ASSERT_NE(e.p, nullptr);
  EXPECT_EQ(e->Begin(&passes, 0), pf::Hr::Ok);
  EXPECT_EQ(passes, 1u);
  // The refused second Begin does not disturb the first, so one End closes it.
  EXPECT_EQ(e->Begin(&passes, 0), pf::Hr::InvalidCall) << "already begun";
  EXPECT_EQ(e->End(), pf::Hr::Ok);
}

TEST_F(EffectTest, ValuesOfEachKind) {
  // stage tells whether the assignment must land in a texture stage state or a render state. Every
  // stage case uses index 3, which the loop checks. FogEnd = 10 is written as a whole number yet
  // must be stored as the bits of 10.0f, and the lower-case wireframe shows that value names
  // ignore case.
  struct ValueCase {
    const char* assignment;
    bool stage;
    uint32_t state;
    uint32_t want;
  } cases[] = {
      {"ZEnable = UseW", false, pf::Rs::ZEnable, pf::ZBuffer::UseW},
      {"ZFunc = GreaterEqual", false, pf::Rs::ZFunc, pf::Cmp::GreaterEqual},
      {"AlphaRef = 0x80", false, pf::Rs::AlphaRef, 0x80},
      {"FillMode = wireframe", false, pf::Rs::FillMode, pf::FillMode::Wireframe},
      {"FogTableMode = Linear", false, pf::Rs::FogTableMode, pf::FogMode::Linear},
      {"FogEnd = 10", false, pf::Rs::FogEnd, std::bit_cast<uint32_t>(10.0f)},
      {"BlendOp = RevSubtract", false, pf::Rs::BlendOp, pf::BlendOp::RevSubtract},
      {"ColorOp[3] = BlendCurrentAlpha", true, pf::Tss::ColorOp, pf::TexOp::BlendCurrentAlpha},
      {"AlphaArg1[3] = Texture | Complement", true, pf::Tss::AlphaArg1, pf::TexArg::Texture | pf::TexArg::Complement},
      {"MagFilter[3] = Anisotropic", true, pf::Tss::MagFilter, pf::Filter::Anisotropic},
      {"AddressV[3] = Mirror", true, pf::Tss::AddressV, pf::Address::Mirror},
      {"TexCoordIndex[3] = 1", true, pf::Tss::TexCoordIndex, 1},
  };
  for (const ValueCase& c : cases) {
    pf::EffectDesc desc;
    std::string error;
    // The technique and the pass are left unnamed, so this also relies on names being optional.
    // The closing semicolon is added here because the cases leave it out.
    std::string text = std::string("technique { pass { ") + c.assignment + "; } }";
    ASSERT_TRUE(pf::ParseEffect(text, &desc, &error)) << error;
    ASSERT_EQ(desc.passes.size(), 1u);
    // A state the parser did not know would leave the list empty, so the size is checked before
    // element 0 is read.
    ASSERT_EQ(desc.passes[0].assignments.size(), 1u) << c.assignment;
    const pf::EffectAssignment& a = desc.passes[0].assignments[0];
    EXPECT_EQ(a.state, c.state) << c.assignment;
    EXPECT_EQ(a.value, c.want) << c.assignment;
    EXPECT_EQ(a.target == pf::EffectAssignment::Target::StageState, c.stage) << c.assignment;
    if (c.stage) {
      EXPECT_EQ(a.stage, 3u);
    }
  }
}

}  // namespace effect_test
