/*
 * Assembles short vertex programs, decodes the tokens and runs them, then compares the output
 * registers with values worked out by hand. Most tests go through a small runner that holds the
 * input registers, the constants and the outputs of one vertex; its registers must be filled
 * before it is called. Tests that need a shorter constant file, several vertices from one program,
 * or a broken token stream drive the assembler and the decoder directly.
 */
#include "platform/gfx/vs_interpreter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/gfx/vs_assembler.h"
#include "platform/gfx/vs_tokens.h"

namespace vs_interpreter_test {

// Runs `body` (after "vs.1.1") on one vertex and gives the outputs.
struct VsRun {
  float inputs[16][4] = {};
  // Four floats a register, for c0 to c95, all zero until set.
  std::vector<float> constants = std::vector<float>(96 * 4, 0.0f);
  pf::VsOutput out{};

  void SetConst(int reg, float x, float y, float z, float w) {
    float* c = &constants[static_cast<size_t>(reg) * 4];
    c[0] = x, c[1] = y, c[2] = z, c[3] = w;
  }
  // Gives false once it has recorded why the program did not assemble or decode. Those failures do
  // not stop the test, so the caller must look at the result before it reads `out`.
  bool operator()(const std::string& body) {
    std::vector<uint32_t> tokens;
    std::string errors;
    if (pf::AssembleVertexShader("vs.1.1\n" + body, &tokens, &errors) != pf::Hr::Ok) {
      ADD_FAILURE() << body << ": " << errors;
      return false;
    }
    pf::VsProgram p;
    if (!p.Decode(tokens.data(), tokens.size())) {
      ADD_FAILURE() << body << ": not decoded";
      return false;
    }
    // The count is in registers, not floats: 96 here stands for 384 floats.
    p.Run(inputs, constants.data(), 96, &out);
    return true;
  }
};

constexpr float kInf = std::numeric_limits<float>::infinity();

// Results go through a texture output because colour outputs are clamped to 0..1, which would hide
// values such as 44 or -4.
struct OpCase {
  const char* body;        // leaves its result in oT0
  float a[4], b[4], c[4];  // c0, c1, c2
  float want[4];
};

TEST(VsInterpreter, InstructionResults) {
  // Some rows worked out: frc of -0.25 is -0.25 - (-1) = 0.75. expp of 2.5 gives 2^2 = 4, the
  // fraction 0.5, 2^2.5 = 5.656854 and 1. logp drops the sign, so -12 is 1.5 * 2^3 and gives 3,
  // 1.5, log2(12) = 3.5849625 and 1. rsq drops it too: -4 gives 0.5.
  const OpCase cases[] = {
      {"mov oT0, c0", {1, 2, 3, 4}, {}, {}, {1, 2, 3, 4}},
      {"mov oT0, -c0.wzyx", {1, 2, 3, 4}, {}, {}, {-4, -3, -2, -1}},
      {"add oT0, c0, c1", {1, 2, 3, 4}, {10, 20, 30, 40}, {}, {11, 22, 33, 44}},
      {"sub oT0, c0, c1", {1, 2, 3, 4}, {10, 20, 30, 40}, {}, {-9, -18, -27, -36}},
      {"mul oT0, c0, c1", {1, 2, 3, 4}, {2, 3, 4, 5}, {}, {2, 6, 12, 20}},
      {"mad oT0, c0, c1, c2", {1, 2, 3, 4}, {2, 3, 4, 5}, {1, 1, 1, 1}, {3, 7, 13, 21}},
      {"dp3 oT0, c0, c1", {1, 2, 3, 4}, {2, 3, 4, 5}, {}, {20, 20, 20, 20}},
      {"dp4 oT0, c0, c1", {1, 2, 3, 4}, {2, 3, 4, 5}, {}, {40, 40, 40, 40}},
      {"min oT0, c0, c1", {1, 5, -3, 4}, {2, 3, 4, 4}, {}, {1, 3, -3, 4}},
      {"max oT0, c0, c1", {1, 5, -3, 4}, {2, 3, 4, 4}, {}, {2, 5, 4, 4}},
      {"slt oT0, c0, c1", {1, 5, -3, 4}, {2, 3, 4, 4}, {}, {1, 0, 1, 0}},
      {"sge oT0, c0, c1", {1, 5, -3, 4}, {2, 3, 4, 4}, {}, {0, 1, 0, 1}},
      {"frc oT0, c0", {1.25f, -0.25f, 3, -2.5f}, {}, {}, {0.25f, 0.75f, 0, 0.5f}},
      // scalar instructions read the last swizzle component
      {"rcp oT0, c0", {0, 0, 0, 4}, {}, {}, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rcp oT0, c0.x", {2, 0, 0, 4}, {}, {}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rcp oT0, c0.x", {0, 0, 0, 0}, {}, {}, {kInf, kInf, kInf, kInf}},
      {"rcp oT0, c0.x", {1, 0, 0, 0}, {}, {}, {1, 1, 1, 1}},
      {"rsq oT0, c0.x", {-4, 0, 0, 0}, {}, {}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rsq oT0, c0.x", {0, 0, 0, 0}, {}, {}, {kInf, kInf, kInf, kInf}},
      {"exp oT0, c0.x", {3, 0, 0, 0}, {}, {}, {8, 8, 8, 8}},
      {"log oT0, c0.x", {-8, 0, 0, 0}, {}, {}, {3, 3, 3, 3}},
      {"log oT0, c0.x", {0, 0, 0, 0}, {}, {}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}},
      {"expp oT0, c0.x", {2.5f, 0, 0, 0}, {}, {}, {4, 0.5f, 5.656854f, 1}},
      {"logp oT0, c0.x", {-12, 0, 0, 0}, {}, {}, {3, 1.5f, 3.5849625f, 1}},
      {"logp oT0, c0.x", {0, 0, 0, 0}, {}, {}, {-FLT_MAX, 1, -FLT_MAX, 1}},
      // lit: (1, max(x, 0), x > 0 && y > 0 ? y^power : 0, 1), power clamped to +-127.9961
      {"lit oT0, c0", {0.5f, 0.5f, 0, 2}, {}, {}, {1, 0.5f, 0.25f, 1}},
      {"lit oT0, c0", {-0.5f, 0.5f, 0, 2}, {}, {}, {1, 0, 0, 1}},
      {"lit oT0, c0", {0.5f, -0.5f, 0, 2}, {}, {}, {1, 0.5f, 0, 1}},
      {"lit oT0, c0", {1, 2, 0, 1000}, {}, {}, {1, 1, std::pow(2.0f, 127.9961f), 1}},
      {"dst oT0, c0, c1", {9, 2, 3, 9}, {9, 5, 9, 7}, {}, {1, 10, 3, 7}},
      // write masks keep the other components at their defaults (0, 0, 0, 1)
      {"mov oT0.yz, c0", {5, 6, 7, 8}, {}, {}, {0, 6, 7, 1}},
  };
  for (const OpCase& c : cases) {
    // A new runner for each case, so no register or output carries over from the one before.
    VsRun run;
    run.SetConst(0, c.a[0], c.a[1], c.a[2], c.a[3]);
    run.SetConst(1, c.b[0], c.b[1], c.b[2], c.b[3]);
    run.SetConst(2, c.c[0], c.c[1], c.c[2], c.c[3]);
    if (!run(c.body)) continue;
    for (int k = 0; k < 4; ++k) {
      // An infinite expectation would make the tolerance below infinite as well, and any finite
      // result would then pass, so infinities are compared exactly. For finite values the small
      // constant term keeps some tolerance where the expected value is 0.
      if (std::isinf(c.want[k]))
        EXPECT_EQ(run.out.tex[0][k], c.want[k]) << c.body << " component " << k;
      else
        EXPECT_NEAR(run.out.tex[0][k], c.want[k], std::fabs(c.want[k]) * 1e-5f + 1e-6f) << c.body << " component " << k;
    }
  }
}

// The first digit of the name is how many components each dot product takes, the second how many
// rows follow from the named register. With v0 = (1, 2, 3, 4) and row 1 reading w, the
// four-component forms give 4 in y, while the three-component forms leave w out and give 0.
TEST(VsInterpreter, MatrixInstructionsUseFollowingRegisters) {
  VsRun run;
  run.inputs[0][0] = 1, run.inputs[0][1] = 2, run.inputs[0][2] = 3, run.inputs[0][3] = 4;
  for (int r = 0; r < 4; ++r) run.SetConst(10 + r, r == 0, r == 1, r == 2, r == 3);  // identity rows
  run.SetConst(11, 0, 0, 0, 1);                                                      // row 1 picks w
  ASSERT_TRUE(
      run("m4x4 oT0, v0, c10\nm3x3 oT1.xyz, v0, c10\nm4x3 oT2.xyz, v0, c10\nm3x4 oT3, v0, c10\nm3x2 oT4.xy, v0, c10"));
  // Components outside the write mask keep the defaults, z 0 and w 1, as in the last row for
  // oT4.xy.
  const float want[5][4] = {{1, 4, 3, 4}, {1, 0, 3, 1}, {1, 4, 3, 1}, {1, 0, 3, 0}, {1, 0, 0, 1}};
  for (int t = 0; t < 5; ++t)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(run.out.tex[t][k], want[t][k]) << "oT" << t << " " << k;
}

TEST(VsInterpreter, MatrixRowsPastTheGivenConstantsReadZero) {
  // The caller's file can be shorter than the registers a program may name:
  // the rows beyond it read (0, 0, 0, 0), the rows inside it as they are.
  std::vector<uint32_t> tokens;
  ASSERT_EQ(pf::AssembleVertexShader("vs.1.1\nm4x4 oT0, v0, c10\n", &tokens, nullptr), pf::Hr::Ok);
  pf::VsProgram p;
  ASSERT_TRUE(p.Decode(tokens.data(), tokens.size()));
  float inputs[16][4] = {{1, 2, 3, 4}};
  // Registers 0 to 11 only, each all ones. Rows c10 and c11 give 1 + 2 + 3 + 4 = 10; c12 and c13
  // lie past the end and give 0.
  std::vector<float> constants(12 * 4, 1.0f);
  pf::VsOutput out{};
  p.Run(inputs, constants.data(), 12, &out);
  const float want[4] = {10, 10, 0, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(out.tex[0][k], want[k]) << k;
}

TEST(VsInterpreter, TemporariesStartAtZeroOnEveryVertex) {
  // r1 is read before the program writes it: every vertex sees 0 there, not
  // what the vertex before left.
  std::vector<uint32_t> tokens;
  // r5 has only y written, so its other components must still be 0: with constants of 9, oT1 is v0
  // + (0, 9, 0, 0) = (1, 11, 3, 4).
  ASSERT_EQ(pf::AssembleVertexShader("vs.1.1\nadd oT0, r1, v0\nmov r1, c0\nmov r5.y, c0\nadd oT1, r5, v0\n", &tokens,
                                     nullptr),
            pf::Hr::Ok);
  pf::VsProgram p;
  ASSERT_TRUE(p.Decode(tokens.data(), tokens.size()));
  float inputs[16][4] = {{1, 2, 3, 4}};
  std::vector<float> constants(96 * 4, 9.0f);
  // The same decoded program runs twice, since a register left over from the first run could show
  // only in the second.
  for (int vertex = 0; vertex < 2; ++vertex) {
    pf::VsOutput out{};
    p.Run(inputs, constants.data(), 96, &out);
    const float want0[4] = {1, 2, 3, 4}, want1[4] = {1, 11, 3, 4};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(out.tex[0][k], want0[k]) << "vertex " << vertex << " component " << k;
      EXPECT_EQ(out.tex[1][k], want1[k]) << "vertex " << vertex << " component " << k;
    }
  }
}

// The offset is added after the floor: 2.7 gives 2 + 5 = c7, and -0.5 gives -1 + 6 = c5, where
// rounding towards zero would read c6. An input of 90 reaches c95, the last register, and then 96,
// just past it.
TEST(VsInterpreter, RelativeAddressingFloorsAndStaysInTheFile) {
  VsRun run;
  run.SetConst(5, 50, 0, 0, 0);
  run.SetConst(7, 70, 0, 0, 0);
  run.SetConst(95, 950, 0, 0, 0);
  run.inputs[1][0] = 2.7f;   // floors to 2
  run.inputs[2][0] = -0.5f;  // floors to -1
  run.inputs[3][0] = 90.0f;
  ASSERT_TRUE(
      run("mov a0.x, v1.x\nmov oT0, c[a0.x + 5]\nmov a0.x, v2.x\nmov oT1, c[a0.x + 6]\n"
          "mov a0.x, v3.x\nmov oT2, c[a0.x + 5]\nmov oT3, c[a0.x + 6]\nmov a0.x, v2.x\nmov oT4, c[a0.x]"));
  // For the reads outside the file, all four components are checked: an unwritten texture output
  // has w = 1, so a 0 there shows that the mov did write.
  EXPECT_FLOAT_EQ(run.out.tex[0][0], 70);
  EXPECT_FLOAT_EQ(run.out.tex[1][0], 50);
  EXPECT_FLOAT_EQ(run.out.tex[2][0], 950);
  // Outside the file (96 and -1): zero.
  for (int t : {3, 4})
    for (int k = 0; k < 4; ++k) EXPECT_EQ(run.out.tex[t][k], 0.0f) << t;
}

// The same constant (2, -1, 0.5, 7) goes to the position, which keeps its 7, and to colour 1,
// which is clamped to (1, 0, 0.5, 1).
TEST(VsInterpreter, OutputsAndTheirDefaults) {
  VsRun run;
  run.SetConst(0, 2, -1, 0.5f, 7);
  ASSERT_TRUE(run("mov oPos, c0\nmov oD1, c0\nmov oFog, c0.z"));
  EXPECT_FLOAT_EQ(run.out.position[3], 7);
  // Colours saturate; the unwritten colour 0 is opaque white.
  EXPECT_EQ(run.out.specular[0], 1.0f);
  EXPECT_EQ(run.out.specular[1], 0.0f);
  EXPECT_EQ(run.out.specular[2], 0.5f);
  EXPECT_EQ(run.out.specular[3], 1.0f);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(run.out.diffuse[k], 1.0f);
  EXPECT_EQ(run.out.fog, 0.5f);
  VsRun bare;
  ASSERT_TRUE(bare("nop"));
  EXPECT_EQ(bare.out.fog, 1.0f) << "an unwritten fog factor means no fog";
  EXPECT_EQ(bare.out.specular[3], 0.0f);
  EXPECT_EQ(bare.out.tex[5][3], 1.0f);
  EXPECT_EQ(bare.out.tex[5][0], 0.0f);
}

TEST(VsInterpreter, DecodeRefusesMalformedStreams) {
  using namespace pf::vs;
  const uint32_t mov_r0_v0[] = {Op::Mov, ParamToken(Reg::Temp, 0) | kWriteMaskAll,
                                ParamToken(Reg::Input, 0) | kSwizzleIdentity};
  // Frames a body with a version token and, unless told otherwise, an end token.
  auto stream = [&](uint32_t version, std::vector<uint32_t> body, bool end = true) {
    std::vector<uint32_t> t{version};
    t.insert(t.end(), body.begin(), body.end());
    if (end) t.push_back(kEndToken);
    return t;
  };
  std::vector<uint32_t> mov(std::begin(mov_r0_v0), std::end(mov_r0_v0));
  // Each stream breaks one rule. With an operand missing, the end token stands where add's second
  // source belongs. The matrix at c93 would need c96 as its fourth row. The last comment claims 40
  // tokens, with its length held from bit 16 up, and the stream ends long before.
  struct Bad {
    const char* why;
    std::vector<uint32_t> tokens;
  } bad[] = {
      {"pixel version", stream(0xFFFF0101u, mov)},
      {"no end", stream(kVersionBase | 0x101, mov, false)},
      {"unknown opcode", stream(kVersionBase | 0x101, {200, mov[1], mov[2]})},
      {"missing operand", stream(kVersionBase | 0x101, {Op::Add, mov[1], mov[2]})},
      {"temp 12", stream(kVersionBase | 0x101, {Op::Mov, ParamToken(Reg::Temp, 12) | kWriteMaskAll, mov[2]})},
      {"const 96", stream(kVersionBase | 0x101, {Op::Mov, mov[1], ParamToken(Reg::Const, 96)})},
      {"matrix past the file",
       stream(kVersionBase | 0x101, {Op::M4x4, mov[1], mov[2], ParamToken(Reg::Const, 93) | kSwizzleIdentity})},
      {"comment past the end", stream(kVersionBase | 0x101, {kCommentOpcode | 40u << 16})},
  };
  for (const Bad& b : bad) {
    pf::VsProgram p;
    EXPECT_FALSE(p.Decode(b.tokens.data(), b.tokens.size())) << b.why;
    // A refused stream must leave no half-decoded program behind.
    EXPECT_TRUE(p.Empty()) << b.why;
  }
  pf::VsProgram ok;
  // The comment is one token long and that token equals the end token. The length must come out as
  // all seven tokens; a scan that did not step over comments would stop at the third.
  std::vector<uint32_t> good =
      stream(kVersionBase | 0x101, {kCommentOpcode | 1u << 16, kEndToken, mov[0], mov[1], mov[2]});
  EXPECT_TRUE(ok.Decode(good.data(), good.size())) << "an end token inside a comment is data";
  EXPECT_EQ(pf::VsFunctionLength(good.data(), good.size()), good.size());
}

}  // namespace vs_interpreter_test
