// The token layout of vertex-shader programs (version 1.0 and 1.1) and of
// vertex-shader declarations, in the numbers of the Direct3D 8 interface:
// the assembler writes these tokens, the interpreter and the device read
// them, and the engine builds declarations from them.
#pragma once

#include <cstdint>

#include "platform/gfx/d3d_types.h"

namespace pf::vs {

// ---- program tokens

inline constexpr uint32_t kVersionBase = VertexShaderVersion(0, 0);  // | major << 8 | minor
inline constexpr uint32_t kVersion10 = VertexShaderVersion(1, 0);
inline constexpr uint32_t kVersion11 = VertexShaderVersion(1, 1);
inline constexpr uint32_t kEndToken = 0x0000FFFFu;
inline constexpr uint32_t kCommentOpcode = 0xFFFEu;  // | dword count << 16
inline constexpr uint32_t kOpcodeMask = 0xFFFFu;

namespace Op {
enum : uint32_t {
  Nop = 0,
  Mov = 1,
  Add = 2,
  Sub = 3,
  Mad = 4,
  Mul = 5,
  Rcp = 6,
  Rsq = 7,
  Dp3 = 8,
  Dp4 = 9,
  Min = 10,
  Max = 11,
  Slt = 12,
  Sge = 13,
  Exp = 14,
  Log = 15,
  Lit = 16,
  Dst = 17,
  Frc = 19,
  M4x4 = 20,
  M4x3 = 21,
  M3x4 = 22,
  M3x3 = 23,
  M3x2 = 24,
  Expp = 78,
  Logp = 79,
  Def = 81,
};
}  // namespace Op

// The source operands an instruction takes after its destination; -1 for
// nop (no destination either), -2 for what is no instruction of these
// versions (def is read apart: a register and four values).
inline constexpr int SourceCount(uint32_t op) {
  switch (op) {
    case Op::Nop: return -1;
    case Op::Mov:
    case Op::Rcp:
    case Op::Rsq:
    case Op::Exp:
    case Op::Log:
    case Op::Lit:
    case Op::Frc:
    case Op::Expp:
    case Op::Logp: return 1;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Dp3:
    case Op::Dp4:
    case Op::Min:
    case Op::Max:
    case Op::Slt:
    case Op::Sge:
    case Op::Dst:
    case Op::M4x4:
    case Op::M4x3:
    case Op::M3x4:
    case Op::M3x3:
    case Op::M3x2: return 2;
    case Op::Mad: return 3;
    default: return -2;
  }
}

// The matrix instructions read their second source as a matrix of
// consecutive registers, one per row.
inline constexpr bool IsMatrixOp(uint32_t op) { return op >= Op::M4x4 && op <= Op::M3x2; }
inline constexpr int MatrixRows(uint32_t op) {
  return (op == Op::M4x4 || op == Op::M3x4) ? 4 : (op == Op::M3x2 ? 2 : 3);
}

// Parameter tokens: bit 31 set, register number in bits 0-10, register type in
// bits 28-30.
inline constexpr uint32_t kParamBit = 0x80000000u;
inline constexpr uint32_t kRegNumMask = 0x7FFu;
inline constexpr int kRegTypeShift = 28;
inline constexpr uint32_t kRegTypeMask = 0x70000000u;

namespace Reg {
enum : uint32_t {
  Temp = 0,      // r0-r11
  Input = 1,     // v0-v15
  Const = 2,     // c0-c95
  Address = 3,   // a0
  RastOut = 4,   // oPos 0, oFog 1, oPts 2
  AttrOut = 5,   // oD0 0, oD1 1
  TexCrdOut = 6  // oT0-oT7
};
}  // namespace Reg

namespace RastOut {
enum : uint32_t { Position = 0, Fog = 1, PointSize = 2 };
}

inline constexpr uint32_t kTempCount = 12;
inline constexpr uint32_t kInputCount = 16;
inline constexpr uint32_t kConstCount = 96;
inline constexpr uint32_t kTexCoordOutCount = 8;

// Destination: write mask in bits 16-19 (x, y, z, w).
inline constexpr int kWriteMaskShift = 16;
inline constexpr uint32_t kWriteMaskAll = 0xFu << kWriteMaskShift;

// Source: swizzle in bits 16-23 (two bits per component, x = 0 .. w = 3),
// modifier in bits 24-27, relative (a0.x) addressing in bit 13.
inline constexpr int kSwizzleShift = 16;
inline constexpr uint32_t kSwizzleMask = 0xFFu << kSwizzleShift;
inline constexpr uint32_t kSwizzleIdentity = 0xE4u << kSwizzleShift;
inline constexpr int kSrcModShift = 24;
inline constexpr uint32_t kSrcModMask = 0xFu << kSrcModShift;
inline constexpr uint32_t kSrcModNegate = 1u << kSrcModShift;
inline constexpr uint32_t kRelativeAddress = 1u << 13;

inline constexpr uint32_t ParamToken(uint32_t type, uint32_t number) {
  return kParamBit | (type << kRegTypeShift) | (number & kRegNumMask);
}
inline constexpr uint32_t RegTypeOf(uint32_t token) { return (token & kRegTypeMask) >> kRegTypeShift; }

// ---- declaration tokens

inline constexpr uint32_t kDeclEnd = 0xFFFFFFFFu;
inline constexpr uint32_t kDeclNop = 0;
inline constexpr int kDeclTokenTypeShift = 29;

namespace DeclToken {
enum : uint32_t { Nop = 0, Stream = 1, StreamData = 2, TessellatorData = 3, Constant = 4, Ext = 5, End = 7 };
}

namespace DeclType {
enum : uint32_t { Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3, Color = 4, UByte4 = 5, Short2 = 6, Short4 = 7 };
}

inline constexpr uint32_t DeclStream(uint32_t stream) { return (DeclToken::Stream << kDeclTokenTypeShift) | stream; }
inline constexpr uint32_t DeclReg(uint32_t reg, uint32_t type) {
  return (DeclToken::StreamData << kDeclTokenTypeShift) | (type << 16) | reg;
}
// Skips `dwords` dwords of the stream.
inline constexpr uint32_t DeclSkip(uint32_t dwords) {
  return (DeclToken::StreamData << kDeclTokenTypeShift) | 0x10000000u | (dwords << 16);
}
// A constant-load token: `count` registers from `first`, followed by 4 * count dwords.
inline constexpr uint32_t DeclConstant(uint32_t first, uint32_t count) {
  return (DeclToken::Constant << kDeclTokenTypeShift) | (count << 25) | first;
}

}  // namespace pf::vs
