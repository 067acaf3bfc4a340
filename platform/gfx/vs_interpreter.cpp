/*
 * Checks and unpacks a shader token stream once, then runs it for each vertex. VsProgram::Decode
 * refuses bad registers and unknown operations and stores compact instructions, so Run can index
 * temporaries, inputs and outputs without testing them again. Constants are the exception: their
 * count and the address register are known only at run time, so Run tests those reads itself.
 * Decode has to succeed before Run gives a meaningful result. VsFunctionLength stands apart and
 * only measures a stream.
 */
#include "platform/gfx/vs_interpreter.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gfx/vs_tokens.h"

namespace pf {

namespace {

using namespace vs;

// Programs of these versions hold at most 128 instructions; a stream much
// longer than that is refused rather than run for every vertex.
constexpr size_t kMaxInstructions = 4096;
constexpr float kMaxPower = 127.9961f;

// Address and output registers cannot be read. Only constants may be relative, and there just the
// fixed part of the index is tested.
bool ValidSource(uint32_t t) {
  if (!(t & kParamBit)) return false;
  uint32_t n = t & kRegNumMask;
  switch (RegTypeOf(t)) {
    case Reg::Temp: return n < kTempCount && !(t & kRelativeAddress);
    case Reg::Input: return n < kInputCount && !(t & kRelativeAddress);
    case Reg::Const: return n < kConstCount;
    default: return false;
  }
}

bool ValidDest(uint32_t t, uint32_t op) {
  if (!(t & kParamBit) || (t & kRelativeAddress)) return false;
  uint32_t n = t & kRegNumMask;
  switch (RegTypeOf(t)) {
    case Reg::Temp: return n < kTempCount;
    case Reg::Address: return n == 0 && op == Op::Mov;
    case Reg::RastOut: return n <= RastOut::PointSize;
    case Reg::AttrOut: return n < 2;
    case Reg::TexCrdOut: return n < kTexCoordOutCount;
    default: return false;
  }
}

inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float Dot4(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// NaN fails the first comparison and becomes 0.
inline float Saturate(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

// The length counts the version and end tokens; 0 means no end was found within `max_tokens`.
// Operations and registers are not validated.
size_t VsFunctionLength(const uint32_t* tokens, size_t max_tokens) {
  if (!tokens || max_tokens == 0) return 0;
  size_t i = 1;  // the version token
  while (i < max_tokens) {
    uint32_t t = tokens[i++];
    if (t == kEndToken) return i;
    if ((t & kOpcodeMask) == kCommentOpcode) {
      // Comments are skipped by their stated length, since a word inside one could look like the
      // end token.
      i += t >> 16 & 0x7FFF;
    } else if ((t & kOpcodeMask) == Op::Def) {
      // The four values are raw floats, which the parameter bit cannot identify, so a definition
      // is stepped over by size.
      i += 5;
    } else {
      while (i < max_tokens && (tokens[i] & kParamBit)) ++i;
    }
  }
  return 0;
}

// The old program is dropped first and the new one is stored only after the whole stream has
// passed, so a failure leaves no instructions.
bool VsProgram::Decode(const uint32_t* tokens, size_t count) {
  code_.clear();
  if (!tokens || count < 2) return false;
  uint32_t version = tokens[0];
  if (version != kVersion10 && version != kVersion11) return false;
  std::vector<Instruction> code;
  size_t i = 1;
  while (true) {
    if (i >= count) return false;  // no end token
    uint32_t t = tokens[i++];
    if (t == kEndToken) break;
    if ((t & kOpcodeMask) == kCommentOpcode) {
      uint32_t len = t >> 16 & 0x7FFF;
      // Compared as a remainder, which cannot wrap because `i` never exceeds `count`.
      if (len > count - i) return false;
      i += len;
      continue;
    }
    uint32_t op = t & kOpcodeMask;
    if (op == Op::Def) {  // a definition inside the stream: register and four values, applied by nobody
      if (count - i < 5) return false;
      i += 5;
      continue;
    }
    int sources = SourceCount(op);
    // -2 marks an operation without a known layout; other negative counts mean an instruction with
    // no operands.
    if (sources == -2 || code.size() >= kMaxInstructions) return false;
    Instruction ins{op, {}, {}};
    if (sources >= 0) {
      if (count - i < static_cast<size_t>(sources) + 1) return false;
      uint32_t d = tokens[i++];
      if (!ValidDest(d, op)) return false;
      ins.dst.type = static_cast<uint8_t>(RegTypeOf(d));
      ins.dst.index = static_cast<uint16_t>(d & kRegNumMask);
      ins.dst.mask = static_cast<uint8_t>(d >> kWriteMaskShift & 0xF);
      for (int s = 0; s < sources; ++s) {
        uint32_t v = tokens[i++];
        if (!ValidSource(v)) return false;
        Operand& o = ins.src[s];
        o.type = static_cast<uint8_t>(RegTypeOf(v));
        o.index = static_cast<uint16_t>(v & kRegNumMask);
        uint32_t sw = v >> kSwizzleShift & 0xFF;
        // Two bits per component, lowest first: 27 unpacks to 3, 2, 1, 0, which is .wzyx.
        for (int k = 0; k < 4; ++k) o.swizzle[k] = static_cast<uint8_t>(sw >> (2 * k) & 3);
        uint32_t mod = v & kSrcModMask;
        // Negation is the one source modifier Run carries out; a program that uses another is
        // refused.
        if (mod != 0 && mod != kSrcModNegate) return false;
        o.negate = mod == kSrcModNegate;
        o.relative = (v & kRelativeAddress) != 0;
        // A plain operand can be read in place, without a copy.
        o.plain = !o.negate && o.swizzle[0] == 0 && o.swizzle[1] == 1 && o.swizzle[2] == 2 && o.swizzle[3] == 3;
      }
      // The matrix of a matrix instruction spans the following registers.
      if (IsMatrixOp(op) && !ins.src[1].relative) {
        const uint32_t rows = static_cast<uint32_t>(MatrixRows(op));
        uint32_t limit = ins.src[1].type == Reg::Const  ? kConstCount
                         : ins.src[1].type == Reg::Temp ? kTempCount
                                                        : kInputCount;
        // Run adds the row to the index unchecked for temporaries and inputs, so the last row must
        // fit here.
        if (ins.src[1].index + rows > limit) return false;
      }
    }
    code.push_back(ins);
  }
  code_ = std::move(code);
  temps_used_ = 0;
  writes_colours_ = false;
  for (const Instruction& ins : code_) {
    writes_colours_ |= ins.dst.type == Reg::AttrOut;
    if (ins.dst.type == Reg::Temp) temps_used_ = std::max<uint32_t>(temps_used_, ins.dst.index + 1u);
    for (int s = 0; s < 3; ++s) {
      const Operand& o = ins.src[s];
      // Source slots the operation does not use hold default values and must not be counted.
      if (s >= SourceCount(ins.op) || o.type != Reg::Temp) continue;
      const uint32_t rows = s == 1 && IsMatrixOp(ins.op) ? static_cast<uint32_t>(MatrixRows(ins.op)) : 1u;
      // A matrix also reads the registers after the one it names: m4x4 with its matrix at r2 needs
      // r0 to r5, so 6.
      temps_used_ = std::max<uint32_t>(temps_used_, o.index + rows);
    }
  }
  // An empty program is still a program: it leaves every output at its default.
  if (code_.empty()) code_.push_back(Instruction{Op::Nop, {}, {}});
  return true;
}

namespace {

// What a vertex holds before its program runs: every output the program
// leaves unwritten keeps these.
constexpr VsOutput kDefaultOutput = {
    {0, 0, 0, 1},
    {1, 1, 1, 1},  // oD0: opaque white
    {0, 0, 0, 0},  // oD1: transparent black
    {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
    1.0f,  // no fog
    1.0f};

}  // namespace

// `inputs` must hold a row for every input register, as FetchVsInputs fills them, and `constants`
// four floats for each of `constant_count` registers.
void VsProgram::Run(const float (*inputs)[4], const float* constants, uint32_t constant_count, VsOutput* out) const {
  // Only the temporaries the program names are cleared: a read of one it
  // never wrote sees 0, and the others are never touched. The outputs are
  // written straight into `out`, which starts with the defaults; the fog and
  // point size registers have four components where the vertex keeps one.
  float temps[kTempCount][4];
  if (temps_used_ > 0) std::memset(temps, 0, sizeof(float) * 4 * temps_used_);
  *out = kDefaultOutput;
  float fog[4] = {1, 0, 0, 1}, point_size[4] = {1, 0, 0, 1};
  int32_t a0 = 0;
  static const float kZero[4] = {0, 0, 0, 0};

  auto reg = [&](const Operand& o, int row) -> const float* {
    switch (o.type) {
      case Reg::Temp: return temps[o.index + row];
      case Reg::Input: return inputs[o.index + row];
      default: {
        // The sum is made in 64 bits and signed, so a negative address is caught below rather than
        // wrapping. With 96 constants, index 90 and a0 at 10 give 100, which reads as zeros.
        int64_t n = static_cast<int64_t>(o.index) + row + (o.relative ? a0 : 0);
        if (n < 0 || n >= static_cast<int64_t>(constant_count)) return kZero;
        return constants + n * 4;
      }
    }
  };
  // The operand's four values: the register itself when it is read as it
  // stands, else swizzled and negated into `scratch`.
  auto read = [&](const Operand& o, int row, float* scratch) -> const float* {
    // The pointer may lead straight into a register, so it is valid only until that register is
    // written.
    const float* r = reg(o, row);
    if (o.plain) return r;
    for (int k = 0; k < 4; ++k) scratch[k] = o.negate ? -r[o.swizzle[k]] : r[o.swizzle[k]];
    return scratch;
  };

  for (const Instruction& ins : code_) {
    // Results gather in `r` before they reach the destination. An instruction may therefore name
    // one register as both source and destination, as in m4x4 r0, r0, c0, without reading
    // half-written values.
    float sa[4], sb[4], sc[4], r[4] = {0, 0, 0, 0};
    const float* a = sa;
    const float* b = sb;
    const float* c = sc;
    const int n = SourceCount(ins.op);
    if (n >= 1) a = read(ins.src[0], 0, sa);
    // The second source of a matrix instruction is read row by row in its own case.
    if (n >= 2 && !IsMatrixOp(ins.op)) b = read(ins.src[1], 0, sb);
    if (n >= 3) c = read(ins.src[2], 0, sc);
    switch (ins.op) {
      case Op::Nop: continue;
      case Op::Mov: std::memcpy(r, a, sizeof r); break;
      case Op::Add:
        for (int k = 0; k < 4; ++k) r[k] = a[k] + b[k];
        break;
      case Op::Sub:
        for (int k = 0; k < 4; ++k) r[k] = a[k] - b[k];
        break;
      case Op::Mul:
        for (int k = 0; k < 4; ++k) r[k] = a[k] * b[k];
        break;
      case Op::Mad:
        for (int k = 0; k < 4; ++k) r[k] = a[k] * b[k] + c[k];
        break;
      case Op::Min:
        // Min and Max both give the second operand when either value is NaN, since the comparison
        // is then false.
        for (int k = 0; k < 4; ++k) r[k] = a[k] < b[k] ? a[k] : b[k];
        break;
      case Op::Max:
        for (int k = 0; k < 4; ++k) r[k] = a[k] >= b[k] ? a[k] : b[k];
        break;
      case Op::Slt:
        for (int k = 0; k < 4; ++k) r[k] = a[k] < b[k] ? 1.0f : 0.0f;
        break;
      case Op::Sge:
        for (int k = 0; k < 4; ++k) r[k] = a[k] >= b[k] ? 1.0f : 0.0f;
        break;
      case Op::Frc:
        // Flooring keeps the result from going negative: -0.25 gives 0.75.
        for (int k = 0; k < 4; ++k) r[k] = a[k] - std::floor(a[k]);
        break;
      case Op::Dp3: r[0] = r[1] = r[2] = r[3] = Dot3(a, b); break;
      case Op::Dp4: r[0] = r[1] = r[2] = r[3] = Dot4(a, b); break;
      // Scalar instructions read the last component of the swizzle (w, or
      // the replicated one) and write it to every component.
      case Op::Rcp: {
        float x = a[3];
        // Zero of either sign gives positive infinity, where a plain division would give negative
        // infinity for -0.
        float v = x == 1.0f ? 1.0f : (x == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / x);
        r[0] = r[1] = r[2] = r[3] = v;
        break;
      }
      case Op::Rsq: {
        // The sign is dropped, so -4 gives 0.5 instead of NaN.
        float x = std::fabs(a[3]);
        float v = x == 1.0f ? 1.0f : (x == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / std::sqrt(x));
        r[0] = r[1] = r[2] = r[3] = v;
        break;
      }
      case Op::Exp: r[0] = r[1] = r[2] = r[3] = std::exp2(a[3]); break;
      case Op::Log: {
        float x = std::fabs(a[3]);
        // A finite floor instead of minus infinity: multiplied by 0 later it gives zero, not NaN.
        r[0] = r[1] = r[2] = r[3] = x == 0.0f ? -FLT_MAX : std::log2(x);
        break;
      }
      case Op::Expp: {
        // For w = 2.5 the result is 4, 0.5, about 5.657 and 1; the first two recombine as 4 *
        // 2^0.5.
        float w = a[3], f = std::floor(w);
        r[0] = std::exp2(f);
        r[1] = w - f;
        r[2] = std::exp2(w);
        r[3] = 1.0f;
        break;
      }
      case Op::Logp: {
        float x = std::fabs(a[3]);
        // Zero, infinity and NaN are kept from frexp, which gives no usable exponent for the
        // latter two.
        if (x == 0.0f || !std::isfinite(x)) {
          r[0] = r[2] = x == 0.0f ? -FLT_MAX : FLT_MAX;
          r[1] = r[3] = 1.0f;
        } else {
          int e = 0;
          float m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
          // frexp's mantissa starts at 0.5, so it is doubled and the exponent lowered by one: 10 =
          // 0.625 * 2^4 gives 3 and 1.25.
          r[0] = static_cast<float>(e - 1);
          r[1] = m * 2.0f;
          r[2] = std::log2(x);
          r[3] = 1.0f;
        }
        break;
      }
      case Op::Lit: {
        r[0] = 1.0f;
        r[1] = 0.0f;
        r[2] = 0.0f;
        r[3] = 1.0f;
        // Holds the exponent within 127.9961 either way, so 200 is taken as 127.9961.
        float power = std::clamp(a[3], -kMaxPower, kMaxPower);
        if (a[0] > 0.0f) {
          r[1] = a[0];
          // Reached only when both factors are positive, so pow never sees a negative base. An
          // input with x 0.5, y 0.5 and w 2 gives 1, 0.5, 0.25, 1.
          if (a[1] > 0.0f) r[2] = std::pow(a[1], power);
        }
        break;
      }
      case Op::Dst:
        r[0] = 1.0f;
        // With (_, d*d, d*d, _) and (_, 1/d, _, 1/d) as sources this yields (1, d, d*d, 1/d); d =
        // 2 gives 1, 2, 4, 0.5.
        r[1] = a[1] * b[1];
        r[2] = a[2];
        r[3] = b[3];
        break;
      case Op::M4x4:
      case Op::M4x3:
      case Op::M3x4:
      case Op::M3x3:
      case Op::M3x2: {
        // The first digit of the name is how many components each dot product takes, the second
        // how many rows. Components without a row keep the 0 that `r` started with.
        const bool four = ins.op == Op::M4x4 || ins.op == Op::M4x3;
        const int rows = MatrixRows(ins.op);
        const Operand& o = ins.src[1];
        // All rows must lie inside the constants for this path; otherwise the loop below supplies
        // zeros for those that do not.
        if (o.plain && o.type == Reg::Const && !o.relative && o.index + static_cast<uint32_t>(rows) <= constant_count) {
          // The usual transform: rows of the constant file read in place.
          const float* m = constants + o.index * 4;
          for (int row = 0; row < rows; ++row) r[row] = four ? Dot4(a, m + 4 * row) : Dot3(a, m + 4 * row);
          break;
        }
        for (int row = 0; row < rows; ++row) {
          // Swizzle and negation apply to each row, and `sb` is reused because a row is finished
          // before the next is read.
          const float* m = read(o, row, sb);
          r[row] = four ? Dot4(a, m) : Dot3(a, m);
        }
        break;
      }
      default: continue;
    }
    const Operand& d = ins.dst;
    float* dst;
    switch (d.type) {
      case Reg::Temp: dst = temps[d.index]; break;
      case Reg::Address: {
        float f = std::floor(r[0]);
        // Converting a float that does not fit an int is undefined, so huge and non-finite values
        // become 1 << 20 instead, which is past any constant file of up to that many registers and
        // so reads zeros. In range, 2.7 gives 2 and -0.5 gives -1.
        a0 = std::isfinite(f) && std::fabs(f) < 1e6f ? static_cast<int32_t>(f) : 1 << 20;
        continue;
      }
      case Reg::RastOut:
        dst = d.index == RastOut::Position ? out->position : d.index == RastOut::Fog ? fog : point_size;
        break;
      case Reg::AttrOut: dst = d.index == 0 ? out->diffuse : out->specular; break;
      default: dst = out->tex[d.index]; break;
    }
    if (d.mask == 0xF) {
      std::memcpy(dst, r, sizeof r);
    } else {
      for (int k = 0; k < 4; ++k)
        if (d.mask & (1u << k)) dst[k] = r[k];
    }
  }
  // The colours as the rasteriser takes them; the defaults already are.
  if (writes_colours_) {
    // Clamping waits until the program has ended, so that partial writes to one colour are all in
    // place.
    for (int k = 0; k < 4; ++k) {
      out->diffuse[k] = Saturate(out->diffuse[k]);
      out->specular[k] = Saturate(out->specular[k]);
    }
  }
  // Only x is kept: a program that writes just ofog.y leaves the fog at 1. Neither value is
  // clamped here.
  out->fog = fog[0];
  out->point_size = point_size[0];
}

}  // namespace pf
