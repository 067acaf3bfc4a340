/*
 * Turns vertex shader source text into tokens and compares the stream, word for word, with one
 * built by hand. The table of accepted lines sets the tokens of one instruction between a version
 * and an end token, with small helpers packing a register with its write mask or swizzle. Refused
 * programs go through the same assembling helper, which itself checks that a failure leaves a
 * message and no code.
 */
#include "platform/gfx/vs_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/vs_tokens.h"

namespace vs_assembler_test {

using namespace pf::vs;

constexpr uint32_t kV11 = 0xFFFE0101u;

// The mask has one bit a component, x lowest: 1 is .x, 3 is .xy, 7 is .xyz and 8 is .w.
uint32_t Dst(uint32_t type, uint32_t n, uint32_t mask = 0xF) { return ParamToken(type, n) | mask << kWriteMaskShift; }
// The swizzle has two bits for each component, x's lowest, naming the source component it reads (x
// is 0, w is 3). The default 0xE4 lets every component read itself; 0xFF reads w four times and
// 0xC9 is .yzxw.
uint32_t Src(uint32_t type, uint32_t n, uint32_t swizzle = 0xE4) {
  return ParamToken(type, n) | swizzle << kSwizzleShift;
}

// A refusal is not a test failure here, so good and bad programs share this helper: a caller that
// expects code finds the result empty when it compares.
std::vector<uint32_t> Assemble(const std::string& text, std::string* errors = nullptr) {
  // Starts with stale values: a refused program must empty the vector and an accepted one must
  // replace them, not append to them, or the callers' comparisons fail.
  std::vector<uint32_t> tokens{1, 2, 3};
  std::string err;
  pf::HResult hr = pf::AssembleVertexShader(text, &tokens, &err);
  if (errors) *errors = err;
  if (hr != pf::Hr::Ok) {
    EXPECT_TRUE(tokens.empty()) << "a failed program leaves no code";
    EXPECT_FALSE(err.empty());
  }
  return tokens;
}

struct AsmCase {
  const char* line;
  std::vector<uint32_t> tokens;  // between the version and the end token
};

TEST(VsAssembler, InstructionAndOperandForms) {
  // oPos, oFog and oPts are one register type, numbered 0, 1 and 2. A relative operand keeps its
  // offset as the register number and adds a flag: c[a0.x + 12].w is constant 12, swizzle 0xFF,
  // with kRelativeAddress.
  const AsmCase cases[] = {
      {"mov r0, v0", {Op::Mov, Dst(Reg::Temp, 0), Src(Reg::Input, 0)}},
      {"add r11, r1, c95", {Op::Add, Dst(Reg::Temp, 11), Src(Reg::Temp, 1), Src(Reg::Const, 95)}},
      {"sub r0, v1, v2", {Op::Sub, Dst(Reg::Temp, 0), Src(Reg::Input, 1), Src(Reg::Input, 2)}},
      {"mad r0, v0, c1, r2", {Op::Mad, Dst(Reg::Temp, 0), Src(Reg::Input, 0), Src(Reg::Const, 1), Src(Reg::Temp, 2)}},
      {"mul r0, v15, c0", {Op::Mul, Dst(Reg::Temp, 0), Src(Reg::Input, 15), Src(Reg::Const, 0)}},
      {"rcp r0.x, v0.w", {Op::Rcp, Dst(Reg::Temp, 0, 1), Src(Reg::Input, 0, 0xFF)}},
      {"rsq r0, v0.y", {Op::Rsq, Dst(Reg::Temp, 0), Src(Reg::Input, 0, 0x55)}},
      {"dp3 r0, v0, c0", {Op::Dp3, Dst(Reg::Temp, 0), Src(Reg::Input, 0), Src(Reg::Const, 0)}},
      {"dp4 r0, v0, c0", {Op::Dp4, Dst(Reg::Temp, 0), Src(Reg::Input, 0), Src(Reg::Const, 0)}},
      {"min r0, v0, c0", {Op::Min, Dst(Reg::Temp, 0), Src(Reg::Input, 0), Src(Reg::Const, 0)}},
      {"max r0, v0, c0", {Op::Max, Dst(Reg::Temp, 0), Src(Reg::Input, 0), Src(Reg::Const, 0)}},
      {"slt r0, v0, c0", {Op::Slt, Dst(Reg::Temp, 0), Src(Reg::Input, 0), Src(Reg::Const, 0)}},
      {"sge r0, v0, c0", {Op::Sge, Dst(Reg::Temp, 0), Src(Reg::Input, 0), Src(Reg::Const, 0)}},
      {"exp r0, v0.x", {Op::Exp, Dst(Reg::Temp, 0), Src(Reg::Input, 0, 0x00)}},
      {"expp r0, v0.x", {Op::Expp, Dst(Reg::Temp, 0), Src(Reg::Input, 0, 0x00)}},
      {"log r0, v0.z", {Op::Log, Dst(Reg::Temp, 0), Src(Reg::Input, 0, 0xAA)}},
      {"logp r0, v0.z", {Op::Logp, Dst(Reg::Temp, 0), Src(Reg::Input, 0, 0xAA)}},
      {"lit r0, r1", {Op::Lit, Dst(Reg::Temp, 0), Src(Reg::Temp, 1)}},
      {"dst r0, r1, r2", {Op::Dst, Dst(Reg::Temp, 0), Src(Reg::Temp, 1), Src(Reg::Temp, 2)}},
      {"frc r0.xy, v0", {Op::Frc, Dst(Reg::Temp, 0, 3), Src(Reg::Input, 0)}},
      {"m4x4 oPos, v0, c0", {Op::M4x4, Dst(Reg::RastOut, 0), Src(Reg::Input, 0), Src(Reg::Const, 0)}},
      {"m4x3 r0.xyz, v0, c4", {Op::M4x3, Dst(Reg::Temp, 0, 7), Src(Reg::Input, 0), Src(Reg::Const, 4)}},
      {"m3x4 r0, v0, c92", {Op::M3x4, Dst(Reg::Temp, 0), Src(Reg::Input, 0), Src(Reg::Const, 92)}},
      {"m3x3 r0.xyz, v3, c4", {Op::M3x3, Dst(Reg::Temp, 0, 7), Src(Reg::Input, 3), Src(Reg::Const, 4)}},
      {"m3x2 r0.xy, v3, r4", {Op::M3x2, Dst(Reg::Temp, 0, 3), Src(Reg::Input, 3), Src(Reg::Temp, 4)}},
      {"nop", {Op::Nop}},
      // outputs
      {"mov oD0, c8", {Op::Mov, Dst(Reg::AttrOut, 0), Src(Reg::Const, 8)}},
      {"mov oD1.w, c8", {Op::Mov, Dst(Reg::AttrOut, 1, 8), Src(Reg::Const, 8)}},
      {"mov oT7.xy, v7", {Op::Mov, Dst(Reg::TexCrdOut, 7, 3), Src(Reg::Input, 7)}},
      {"mov oFog, r0.x", {Op::Mov, Dst(Reg::RastOut, 1), Src(Reg::Temp, 0, 0x00)}},
      {"mov oPts, c0", {Op::Mov, Dst(Reg::RastOut, 2), Src(Reg::Const, 0)}},
      {"mov a0.x, v1.x", {Op::Mov, Dst(Reg::Address, 0, 1), Src(Reg::Input, 1, 0x00)}},
      // source forms: negation, swizzles (short ones repeat their last component), addressing
      {"mov r0, -v0.yzxw", {Op::Mov, Dst(Reg::Temp, 0), Src(Reg::Input, 0, 0xC9) | kSrcModNegate}},
      {"mov r0, v0.xy", {Op::Mov, Dst(Reg::Temp, 0), Src(Reg::Input, 0, 0x54)}},
      {"mov r0, c[7]", {Op::Mov, Dst(Reg::Temp, 0), Src(Reg::Const, 7)}},
      {"mov r0, c[a0.x]", {Op::Mov, Dst(Reg::Temp, 0), Src(Reg::Const, 0) | kRelativeAddress}},
      {"mov r0, c[a0.x + 12].w", {Op::Mov, Dst(Reg::Temp, 0), Src(Reg::Const, 12, 0xFF) | kRelativeAddress}},
      {"mov r0, -c[3 + a0.x]", {Op::Mov, Dst(Reg::Temp, 0), Src(Reg::Const, 3) | kRelativeAddress | kSrcModNegate}},
      // case does not matter; comments and definitions leave nothing
      {"MOV R0, V0 ; comment", {Op::Mov, Dst(Reg::Temp, 0), Src(Reg::Input, 0)}},
      {"def c4, 1.0, -2, 0.5, 0 // gone", {}},
      {"/* block */ mov r0, v0", {Op::Mov, Dst(Reg::Temp, 0), Src(Reg::Input, 0)}},
  };
  // Each line is assembled alone after a version line. The lines end in a carriage return and a
  // line feed, so the return must not stick to the last operand.
  for (const AsmCase& c : cases) {
    std::vector<uint32_t> want{kV11};
    want.insert(want.end(), c.tokens.begin(), c.tokens.end());
    want.push_back(kEndToken);
    EXPECT_EQ(Assemble(std::string("vs.1.1\r\n") + c.line + "\r\n"), want) << c.line;
  }
}

// Index 3 is the source operand, after the version, the opcode and the destination. The shifts add
// up to 0 + 4 + 16 + 64 = 0x54, the value the table above uses for .xy.
TEST(VsAssembler, ShortSwizzleRepeatsItsLastComponent) {
  // ".xy" reads x, y, y, y.
  EXPECT_EQ(Assemble("vs.1.1\nmov r0, v0.xy")[3], Src(Reg::Input, 0, 0 | 1 << 2 | 1 << 4 | 1 << 6));
}

// The second program has no instructions, so its two tokens are the version and the end; a comment
// and a blank line may stand before the version line.
TEST(VsAssembler, VersionTokens) {
  EXPECT_EQ(Assemble("vs.1.0\nmov oPos, v0").front(), 0xFFFE0100u);
  EXPECT_EQ(Assemble("  ; leading comment\n\nvs.1.1\n").size(), 2u);
}

TEST(VsAssembler, DefinitionsComeBackOnlyWhenAsked) {
  std::vector<uint32_t> tokens;
  std::vector<pf::DefinedConstant> defs;
  ASSERT_EQ(pf::AssembleVertexShader("vs.1.1\ndef c5, 1, 2.5, -3, 4\nmov oPos, c5", &tokens, nullptr, &defs),
            pf::Hr::Ok);
  // Fatal, since defs[0] is read next.
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].reg, 5u);
  EXPECT_FLOAT_EQ(defs[0].value[1], 2.5f);
  EXPECT_FLOAT_EQ(defs[0].value[2], -3.0f);
  // The five are the version, the opcode, the destination, the source and the end token.
  EXPECT_EQ(tokens.size(), 5u) << "the def instruction is not in the stream";
}

TEST(VsAssembler, RefusesBadPrograms) {
  // A matrix operand is judged by all the rows it spans, not just the register it names: m4x4
  // takes four, so r9 would reach r12 and c94 would reach c97.
  const char* bad[] = {
      "",                              // no version
      "mov oPos, v0",                  // no version line first
      "vs.2.0\nmov oPos, v0",          // another version
      "vs.1.1\nfoo r0, v0",            // unknown instruction
      "vs.1.1\nmov r0",                // too few operands
      "vs.1.1\nadd r0, v0",            // too few operands
      "vs.1.1\nmov r0, v0, v1",        // too many operands
      "vs.1.1\nmov r12, v0",           // outside the temporaries
      "vs.1.1\nmov r0, v16",           // outside the inputs
      "vs.1.1\nmov r0, c96",           // outside the constant file
      "vs.1.1\nmov r0, c[96]",         // outside the constant file
      "vs.1.1\nmov r0, c[a0.x + 96]",  // outside the constant file
      "vs.1.1\nmov r0, c[a0.y]",       // only a0.x addresses
      "vs.1.1\nmov v0, r0",            // inputs are not written
      "vs.1.1\nmov c0, r0",            // constants are not written
      "vs.1.1\nmov oT8, r0",           // outside the texture outputs
      "vs.1.1\nmov oD2, r0",           // outside the colour outputs
      "vs.1.1\nmov r0.yx, v0",         // mask out of order
      "vs.1.1\nmov r0.q, v0",          // not a component
      "vs.1.1\nmov r0, v0.xyzwx",      // swizzle too long
      "vs.1.1\nmov r0, oPos",          // outputs are not read
      "vs.1.1\nadd a0.x, v0, v0",      // only mov writes a0
      "vs.1.1\nmov a0.y, v0",          // only a0.x
      "vs.1.1\nm4x4 r0, v0, v1",       // matrix from inputs
      "vs.1.0\nm4x4 oPos, v0, r9",     // matrix rows past the temporaries
      "vs.1.1\nm4x4 oPos, v0, c94",    // matrix rows past the constant file
      "vs.1.1\ndef c0, 1, 2, 3",       // too few values
      "vs.1.1\ndef c96, 1, 2, 3, 4",   // outside the constant file
      "vs.1.1\ndef c0, 1, x, 3, 4",    // not a number
      "vs.1.1\nnop r0",                // nop takes nothing
  };
  for (const char* text : bad) {
    std::string err;
    // Assemble has already checked that the message is not empty; below, it must also name a line,
    // even for the program with no text.
    std::vector<uint32_t> tokens = Assemble(text, &err);
    EXPECT_TRUE(tokens.empty()) << text;
    EXPECT_NE(err.find("line"), std::string::npos) << text << ": " << err;
  }
}

TEST(VsAssembler, ErrorsNameTheLine) {
  std::string err;
  Assemble("vs.1.1\nmov r0, v0\nbogus r0\n", &err);
  EXPECT_EQ(err.rfind("line 3:", 0), 0u) << err;
}

}  // namespace vs_assembler_test
