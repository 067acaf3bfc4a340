// The dispatch loop and the instruction set (script/script_opcodes.h). Every
// instruction is one opcode byte and up to three 5-byte operands (flag byte,
// int32). All 32-bit
// arithmetic is done on unsigned words so that overflow wraps as scripts
// expect, and the cases that trap on the processor (division of INT_MIN by -1,
// float-to-integer conversion out of range) give defined results.
#include <cmath>
#include <cstring>

#include "core/script_stop_request.h"
#include "script/script_decoded.h"
#include "script/script_float.h"
#include "script/script_opcodes.h"
#include "script/script_vm.h"

// The threaded dispatch and forced inlining are for optimised builds without
// sanitizers; instrumented, they take many minutes to compile and gain nothing.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
#define QN_FAST_DISPATCH 1
#endif

// The hot helpers are forced inline where the optimiser runs; other builds
// keep them as calls, which compile much faster under sanitizers.
#if defined(QN_FAST_DISPATCH)
#define QN_INLINE [[gnu::always_inline]] inline
#else
#define QN_INLINE inline
#endif

namespace {

constexpr uint8_t kFlagPop = qn::kOperandFlagPop;
constexpr uint8_t kFlagDeref = qn::kOperandFlagDeref;
constexpr uint8_t kFlagFullWord = qn::kOperandFlagFullWord;
constexpr uint8_t kFlagSigned = qn::kOperandFlagSigned;
constexpr uint8_t kFlagFloat = qn::kOperandFlagFloat;

constexpr uint32_t kInt32Min = 0x80000000u;

inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void StoreWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// A comparison's opcode and two operands: where the branch fused with it starts.
constexpr uint32_t kCompareLength = 11;

using qn::AsFloat;
using qn::FloatBits;
using qn::FloatToScriptInt;
using enum qn::ScriptOpcode;

inline int32_t AsSigned(uint32_t v) { return static_cast<int32_t>(v); }

// Width in bytes of the datum an operand or target names.
inline uint32_t DatumWidth(uint8_t flag) {
  if (flag & kFlagFullWord) return 4;
  switch (flag & 0x0F) {
    case 1: return 1;
    case 2: return 2;
    default: return 4;
  }
}

inline uint32_t DivideInt(uint32_t a, uint32_t b, bool is_signed) {
  if (b == 0) return 0;
  if (!is_signed) return a / b;
  if (a == kInt32Min && b == 0xFFFFFFFFu) return kInt32Min;  // the quotient that does not fit wraps
  return static_cast<uint32_t>(AsSigned(a) / AsSigned(b));
}

inline uint32_t ModuloInt(uint32_t a, uint32_t b, bool is_signed) {
  if (b == 0) return 0;
  if (!is_signed) return a % b;
  if (b == 0xFFFFFFFFu) return 0;  // x % -1 is 0; INT_MIN % -1 would trap
  return static_cast<uint32_t>(AsSigned(a) % AsSigned(b));
}

inline uint32_t DivideFloat(uint32_t a, uint32_t b) {
  float divisor = AsFloat(b);
  return divisor == 0.0f ? FloatBits(0.0f) : FloatBits(AsFloat(a) / divisor);
}

}  // namespace

// --- operands ---------------------------------------------------------------

struct qnScriptVm::Regs {
  const uint8_t* code;
  uint8_t* data;
  uint32_t code_length;
  uint32_t data_size;
  uint32_t pc;
  uint32_t sp;
  uint32_t frame_base;
  uint32_t arg_base;
  uint32_t switch_value;
  bool fault;
  // The look at the stop request: code bytes the slice may still pass, and
  // where the current straight run began. Kept across natives.
  uint32_t look_countdown;
  uint32_t run_start;
};

QN_INLINE void qnScriptVm::LoadRegs(Regs& r) const {
  r.code = code_;
  r.data = data_;
  r.code_length = code_length_;
  r.data_size = data_size_;
  r.pc = pc_;
  r.sp = sp_;
  r.frame_base = frame_base_;
  r.arg_base = arg_base_;
  r.switch_value = switch_value_;
  r.fault = stop_ != qn::ScriptStop::kNone;
}

QN_INLINE void qnScriptVm::StoreRegs(const Regs& r) {
  pc_ = r.pc;
  sp_ = r.sp;
  frame_base_ = r.frame_base;
  arg_base_ = r.arg_base;
  switch_value_ = r.switch_value;
}

// Moves to a jump's target. Only a jump that does not go forward can make a
// slice run long (the code is finite): there the bytes of the straight run
// that ended are counted, and every kScriptStopCheckInterval bytes (at least
// as many instructions) the loop is told to look at the stop request.
QN_INLINE qnScriptVm::Step qnScriptVm::JumpTo(Regs& r, uint32_t at, uint32_t target) {
  r.pc = target;
  if (target > at) [[likely]] {
    return kStepContinue;
  }
  const uint32_t passed = at >= r.run_start ? at - r.run_start + 1 : 1;
  r.run_start = target;
  if (passed < r.look_countdown) [[likely]] {
    r.look_countdown -= passed;
    return kStepContinue;
  }
  r.look_countdown = qn::kScriptStopCheckInterval;
  return kStepLookForStop;
}

QN_INLINE void qnScriptVm::Fault(Regs& r, qn::ScriptStop why) {
  stop_ = why;
  r.fault = true;
  r.pc = r.code_length;
}

QN_INLINE bool qnScriptVm::PushR(Regs& r, uint32_t value) {
  if (r.data_size - r.sp < 4) [[unlikely]] {
    Fault(r, qn::ScriptStop::kStackOverflow);
    return false;
  }
  std::memcpy(r.data + r.sp, &value, 4);
  r.sp += 4;
  return true;
}

// As Pop: an empty stack re-reads offset 0 and stays at 0.
QN_INLINE uint32_t qnScriptVm::PopR(Regs& r) {
  r.sp = r.sp >= 4 ? r.sp - 4 : 0;
  uint32_t value = 0;
  if (r.data_size - r.sp >= 4) [[likely]] {
    std::memcpy(&value, r.data + r.sp, 4);
  }
  return value;
}

QN_INLINE bool qnScriptVm::FetchRaw(Regs& r, uint8_t* flag, uint32_t* raw) {
  // r.pc is inside the code while an instruction runs.
  if (r.code_length - r.pc < 5) [[unlikely]] {
    Fault(r, qn::ScriptStop::kTruncatedCode);
    *flag = 0;
    *raw = 0;
    return false;
  }
  *flag = r.code[r.pc];
  *raw = LoadWord(r.code + r.pc + 1);
  r.pc += 5;
  return true;
}

QN_INLINE uint32_t qnScriptVm::ReadVariable(const Regs& r, uint32_t address, uint8_t flag, bool* found) const {
  const uint32_t width = DatumWidth(flag);
  const uint8_t* p;
  if (address < r.data_size && r.data_size - address >= width) [[likely]] {
    p = r.data + address;
  } else {
    p = ResolveRange(address, width);
    if (!p) {
      *found = false;
      return 0;
    }
  }
  *found = true;
  if (width == 4) return LoadWord(p);
  const bool is_signed = flag & kFlagSigned;
  if (width == 1) return is_signed ? static_cast<uint32_t>(static_cast<int8_t>(p[0])) : p[0];
  uint16_t half;
  std::memcpy(&half, p, 2);
  return is_signed ? static_cast<uint32_t>(static_cast<int16_t>(half)) : half;
}

QN_INLINE bool qnScriptVm::StoreVariable(const Regs& r, uint32_t address, uint8_t flag, uint32_t value) {
  const uint32_t width = DatumWidth(flag);
  uint8_t* p;
  if (address < r.data_size && r.data_size - address >= width) [[likely]] {
    p = r.data + address;
  } else {
    p = ResolveRange(address, width);
    if (!p) return false;
  }
  // Fixed-size copies (little-endian: the low bytes), not a variable-length one.
  if (width == 4) {
    std::memcpy(p, &value, 4);
  } else if (width == 2) {
    const uint16_t half = static_cast<uint16_t>(value);
    std::memcpy(p, &half, 2);
  } else {
    *p = static_cast<uint8_t>(value);
  }
  return true;
}

QN_INLINE uint32_t qnScriptVm::Operand(Regs& r, uint8_t* flag) {
  uint32_t v;
  if (!FetchRaw(r, flag, &v)) return 0;
  // The forms compilers emit nearly always: an immediate, or a word variable
  // in the data area. Both skip the general decoding.
  if (*flag == 0x03) [[likely]] {
    return v;
  }
  if (*flag == 0x13 && v < r.data_size && r.data_size - v >= 4) [[likely]] {
    return LoadWord(r.data + v);
  }
  if (*flag & kFlagPop) v = PopR(r);
  if (*flag & kFlagDeref) {
    bool found;
    return ReadVariable(r, v, *flag, &found);
  }
  return v;
}

QN_INLINE uint32_t qnScriptVm::Target(Regs& r, uint8_t* flag) {
  uint32_t v;
  if (!FetchRaw(r, flag, &v)) return 0;
  if (*flag & kFlagPop) v = PopR(r);
  return v;
}

QN_INLINE bool qnScriptVm::SetFrameBase(Regs& r, int64_t frame_base) {
  if (frame_base < 0 || frame_base > r.data_size) {
    Fault(r, qn::ScriptStop::kBadFrame);
    return false;
  }
  r.frame_base = static_cast<uint32_t>(frame_base);
  r.sp = r.frame_base;
  return true;
}

// --- native call ------------------------------------------------------------

qnScriptVm::Step qnScriptVm::CallNative(uint32_t number, uint32_t bytes, uint32_t opcode_pc) {
  if (bytes > sp_ || bytes > qn::kScriptMaxArgBytes || bytes % 4 != 0) {
    Halt(qn::ScriptStop::kBadNativeCall);
    return kStepEnd;
  }
  sp_ -= bytes;
  const qnScriptNative native = number < natives_.count ? natives_.entries[number] : nullptr;
  if (!native) return kStepContinue;
  // The native gets its own zero-padded copy: one that reads more words than
  // the script passed sees zeros rather than bytes past the data area.
  uint32_t args[qn::kScriptMaxArgBytes / 4] = {};
  std::memcpy(args, data_ + sp_, bytes);
  uint32_t result = 0;
  const int32_t code = native(this, native_host_, args, &result);
  if (stop_ != qn::ScriptStop::kNone) return kStepEnd;
  switch (code) {
    case qn::kScriptPushContinue: return Push(result) ? kStepContinue : kStepEnd;
    case qn::kScriptContinue: return kStepContinue;
    case qn::kScriptPushYield: return Push(result) ? kStepYield : kStepEnd;
    case qn::kScriptCallAgain:
      // The argument words still lie above sp: putting them back is enough.
      if (data_size_ - sp_ < bytes) {
        Halt(qn::ScriptStop::kBadFrame);
        return kStepEnd;
      }
      sp_ += bytes;
      pc_ = opcode_pc;
      return kStepYield;
    default: return kStepYield;
  }
}

// --- instructions -----------------------------------------------------------

#define QN_OPERANDS_READ()  \
  if (r.fault) [[unlikely]] \
  return kStepEnd

QN_INLINE qnScriptVm::Step qnScriptVm::Execute(Regs& r, uint8_t opcode, uint32_t opcode_pc) {
  uint8_t fa = 0, fb = 0, fc = 0;
  uint32_t a, b, c;
  auto push = [this, &r](uint32_t v) { return PushR(r, v) ? kStepContinue : kStepEnd; };
  switch (opcode) {
    case kOpNop: return kStepContinue;

    // Arithmetic and logic: pop or read A and B, push one word.
    case kOpAdd:
    case kOpSub:
    case kOpMul:
    case kOpDiv: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      if ((fa | fb) & kFlagFloat) {
        const float x = AsFloat(a), y = AsFloat(b);
        switch (opcode) {
          case kOpAdd: return push(FloatBits(x + y));
          case kOpSub: return push(FloatBits(x - y));
          case kOpMul: return push(FloatBits(x * y));
          default: return push(DivideFloat(a, b));
        }
      }
      switch (opcode) {
        case kOpAdd: return push(a + b);
        case kOpSub: return push(a - b);
        case kOpMul: return push(a * b);
        default: return push(DivideInt(a, b, (fa | fb) & kFlagSigned));
      }
    }
    case kOpMod:
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      return push(ModuloInt(a, b, (fa | fb) & kFlagSigned));
    case kOpAnd:
    case kOpOr:
    case kOpXor:
    case kOpShl:
    case kOpShr:
    case kOpLogicalAnd:
    case kOpLogicalOr: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      switch (opcode) {
        case kOpAnd: return push(a & b);
        case kOpOr: return push(a | b);
        case kOpXor: return push(a ^ b);
        case kOpShl: return push(a << (b & 31));
        case kOpShr: return push(a >> (b & 31));
        case kOpLogicalAnd: return push(a != 0 && b != 0);
        default: return push(a != 0 || b != 0);
      }
    }
    case kOpNot:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(~a);
    case kOpLogicalNot:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(a == 0);
    case kOpGreater:
    case kOpLess:
    case kOpGreaterEqual:
    case kOpLessEqual: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      int order;  // sign of a - b; NaN compares false both ways
      if (fa & kFlagFloat) {
        const float x = AsFloat(a), y = AsFloat(b);
        order = x > y ? 1 : x < y ? -1 : x == y ? 0 : 2;
      } else if ((fa | fb) & kFlagSigned) {
        order = AsSigned(a) > AsSigned(b) ? 1 : AsSigned(a) < AsSigned(b) ? -1 : 0;
      } else {
        order = a > b ? 1 : a < b ? -1 : 0;
      }
      switch (opcode) {
        case kOpGreater: return push(order == 1);
        case kOpLess: return push(order == -1);
        case kOpGreaterEqual: return push(order == 1 || order == 0);
        default: return push(order == -1 || order == 0);
      }
    }
    case kOpEqual:
    case kOpNotEqual: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      const bool equal = (fa & kFlagFloat) ? AsFloat(a) == AsFloat(b) : a == b;
      return push(opcode == kOpEqual ? equal : !equal);
    }
    case kOpNeg:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push((fa & kFlagFloat) ? FloatBits(-AsFloat(a)) : 0u - a);

    // Assignments: T is always an address; its flag gives width, sign and float.
    case kOpSet: {
      const uint32_t t = Target(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      if (!StoreVariable(r, t, fa, b)) return push(t);
      const uint32_t width = DatumWidth(fa);
      return push(width == 1 ? (b & 0xFF) : width == 2 ? (b & 0xFFFF) : b);
    }
    case kOpPreInc:
    case kOpPreDec:
    case kOpPostInc:
    case kOpPostDec: {
      const uint32_t t = Target(r, &fa);
      QN_OPERANDS_READ();
      bool found;
      const uint32_t old = ReadVariable(r, t, fa, &found);
      if (!found) return push(t);
      const bool up = opcode == kOpPreInc || opcode == kOpPostInc;
      uint32_t now = old;
      switch (fa & 0x0F) {
        case 1:
        case 2:
        case 3: now = up ? old + 1 : old - 1; break;
        case 4: now = FloatBits(AsFloat(old) + (up ? 1.0f : -1.0f)); break;
        default: break;  // other widths stay unchanged
      }
      StoreVariable(r, t, fa, now);
      return push(opcode <= kOpPreDec ? now : old);
    }
    case kOpModSet:
    case kOpAndSet:
    case kOpMulSet:
    case kOpAddSet:
    case kOpSubSet:
    case kOpDivSet:
    case kOpShlSet:
    case kOpShrSet:
    case kOpXorSet:
    case kOpOrSet: {
      const uint32_t t = Target(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      bool found;
      const uint32_t v = ReadVariable(r, t, fa, &found);
      if (!found) return push(b);
      const bool is_signed = (fa | fb) & kFlagSigned;
      const bool is_float = (fa | fb) & kFlagFloat;
      uint32_t res;
      switch (opcode) {
        case kOpModSet: res = ModuloInt(v, b, is_signed); break;
        case kOpAndSet: res = v & b; break;
        case kOpMulSet: res = is_float ? FloatBits(AsFloat(v) * AsFloat(b)) : v * b; break;
        case kOpAddSet: res = is_float ? FloatBits(AsFloat(v) + AsFloat(b)) : v + b; break;
        case kOpSubSet: res = is_float ? FloatBits(AsFloat(v) - AsFloat(b)) : v - b; break;
        case kOpDivSet: res = is_float ? DivideFloat(v, b) : DivideInt(v, b, is_signed); break;
        case kOpShlSet: res = v << (b & 31); break;
        case kOpShrSet: res = is_signed ? static_cast<uint32_t>(AsSigned(v) >> (b & 31)) : v >> (b & 31); break;
        case kOpXorSet: res = v ^ b; break;
        default: res = v | b; break;
      }
      StoreVariable(r, t, fa, res);
      return push(res);  // the value before narrowing to the variable's width
    }

    // Stack, memory and frames.
    case kOpPush:
    case kOpPushRaw:
    case kOpLoad: {
      if (!FetchRaw(r, &fa, &a)) return kStepEnd;
      if (fa & kFlagPop) a = PopR(r);
      if (opcode == kOpLoad || (opcode == kOpPush && (fa & kFlagDeref))) {
        bool found;
        a = ReadVariable(r, a, kFlagFullWord, &found);
      }
      return push(a);
    }
    case kOpPopTo: {
      const uint32_t t = Target(r, &fa);
      QN_OPERANDS_READ();
      const uint32_t v = PopR(r);
      const uint8_t width = fa & 0x0F;
      if (width >= 1 && width <= 4) StoreVariable(r, t, width == 4 ? 3 : width, v);
      return kStepContinue;
    }
    case kOpDrop: PopR(r); return kStepContinue;
    case kOpCopy: {
      const uint32_t t = Target(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      if (b > r.sp) {
        Fault(r, qn::ScriptStop::kBadFrame);
        return kStepEnd;
      }
      if (uint8_t* dst = ResolveRange(t, b)) std::memmove(dst, r.data + r.sp - b, b);
      return kStepContinue;
    }
    case kOpEnter:
    case kOpLeave:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return SetFrameBase(r,
                          int64_t{r.frame_base} + (opcode == kOpEnter ? int64_t{AsSigned(a)} : -int64_t{AsSigned(a)}))
                 ? kStepContinue
                 : kStepEnd;
    case kOpDup: {
      const uint32_t v = PopR(r);
      if (!PushR(r, v)) return kStepEnd;
      return push(v);
    }
    case kOpEndStatement: r.sp = r.frame_base; return kStepContinue;
    case kOpLocal:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(r.arg_base + a);
    case kOpOffset: {
      if (!FetchRaw(r, &fa, &a)) return kStepEnd;
      if (fa & kFlagPop) a = PopR(r);
      if (fa & kFlagDeref) {
        bool found;
        a = ReadVariable(r, a, kFlagFullWord, &found);
      }
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      return push(a + b);
    }

    // Control flow. Targets are compared unsigned with the code length by the
    // loop, so a negative or far target simply ends the script.
    case kOpJumpIfZero:
    case kOpJumpIfNotZero: {
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      const uint32_t condition = PopR(r);
      r.sp = r.frame_base;
      if ((condition == 0) == (opcode == kOpJumpIfZero)) return JumpTo(r, opcode_pc, a);
      return kStepContinue;
    }
    case kOpJump:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      r.sp = r.frame_base;
      return JumpTo(r, opcode_pc, a);
    case kOpCall: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      if (!PushR(r, r.pc) || !PushR(r, r.arg_base) || !PushR(r, r.frame_base)) return kStepEnd;
      if (b > r.sp - 12) {
        Fault(r, qn::ScriptStop::kBadFrame);
        return kStepEnd;
      }
      r.frame_base = r.sp;
      r.arg_base = r.sp - b - 12;
      return JumpTo(r, opcode_pc, a);
    }
    case kOpNative: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      // Natives see and change the machine through its members.
      StoreRegs(r);
      const Step step = CallNative(a, b, opcode_pc);
      LoadRegs(r);
      return step;
    }
    case kOpReturn: {
      a = Operand(r, &fa);  // result bytes
      b = Operand(r, &fb);  // argument bytes
      QN_OPERANDS_READ();
      const uint32_t result_end = r.sp;
      const uint64_t frame_top = uint64_t{r.arg_base} + b + 12;
      if (a > result_end || frame_top > r.data_size) {
        Fault(r, qn::ScriptStop::kBadFrame);
        return kStepEnd;
      }
      r.sp = static_cast<uint32_t>(frame_top);
      const uint32_t caller_frame = PopR(r);
      const uint32_t caller_args = PopR(r);
      const uint32_t return_pc = PopR(r);
      r.sp -= b;
      if (caller_frame > r.data_size || r.data_size - r.sp < a) {
        Fault(r, qn::ScriptStop::kBadFrame);
        return kStepEnd;
      }
      r.frame_base = caller_frame;
      r.arg_base = caller_args;
      if (a > 0) {
        std::memmove(r.data + r.sp, r.data + result_end - a, a);
        r.sp += a;
      }
      return JumpTo(r, opcode_pc, return_pc);
    }
    case kOpSwitch: r.switch_value = PopR(r); return kStepContinue;
    case kOpCase:
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      if (a == r.switch_value) return JumpTo(r, opcode_pc, b);
      return kStepContinue;
    case kOpCaseRange: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      c = Operand(r, &fc);
      QN_OPERANDS_READ();
      const uint32_t low = a < b ? a : b, high = a < b ? b : a;
      if (r.switch_value >= low && r.switch_value <= high) return JumpTo(r, opcode_pc, c);
      return kStepContinue;
    }

    // Conversions.
    case kOpUnsignedToFloat:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(FloatBits(static_cast<float>(a)));
    case kOpSignedToFloat:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(FloatBits(static_cast<float>(AsSigned(a))));
    case kOpFloatToInt:
    case kOpFloatToUnsigned:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(FloatToScriptInt(AsFloat(a)));

    // Debug information.
    case kOpLine: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      source_line_ = AsSigned(a);
      std::string_view name = ReadText(b);
      const size_t n = name.size() < qn::kScriptSourceNameSize - 1 ? name.size() : qn::kScriptSourceNameSize - 1;
      if (n) std::memcpy(source_name_, name.data(), n);
      source_name_[n] = 0;
      return kStepContinue;
    }
    case kOpScope:
    case kOpEndScope:
      Operand(r, &fa);
      QN_OPERANDS_READ();
      return kStepContinue;
    case kOpSymbol:
      Operand(r, &fa);
      Operand(r, &fb);
      QN_OPERANDS_READ();
      return kStepContinue;

    default:  // a number without a row in the opcode table
      Fault(r, qn::ScriptStop::kBadOpcode);
      return kStepEnd;
  }
}

#undef QN_OPERANDS_READ

// The slots of the threaded dispatch table: one per byte value below
// kScriptOpcodeSlots. Slots without an opcode reach Execute's default and
// stop the script.
// clang-format off
#define QN_DISPATCH_SLOTS(X)                                                                                        \
  X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19)   \
  X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(32) X(33) X(34) X(35) X(36) X(37)    \
  X(38) X(39) X(40) X(41) X(42) X(43) X(44) X(45) X(46) X(47) X(48) X(49) X(50) X(51) X(52) X(53) X(54) X(55)    \
  X(56) X(57) X(58) X(59) X(60) X(61) X(62) X(63) X(64) X(65) X(66) X(67) X(68)
// clang-format on

#define QN_COUNT_SLOT(n) +1
static_assert(0 QN_DISPATCH_SLOTS(QN_COUNT_SLOT) == qn::kScriptOpcodeSlots, "one dispatch slot per opcode number");
#undef QN_COUNT_SLOT

template <bool kBounded>
int32_t qnScriptVm::RunSlice(uint64_t budget) {
  if (!code_ || pc_ >= code_length_) {
    if (stop_ == qn::ScriptStop::kNone) stop_ = qn::ScriptStop::kEnded;
    return 0;
  }
  // The registers live in a local copy while the loop runs: stores into the
  // data area (byte pointers) could otherwise alias the members and force a
  // reload of every register after each store.
  Regs r;
  LoadRegs(r);
  r.look_countdown = qn::kScriptStopCheckInterval;
  r.run_start = r.pc;
  int32_t result = 0;
  uint32_t at = 0;
  Step step;
  // The decoded records (script_decoded.h). ip is the record about to run, or
  // null while the machine runs from the bytes at r.pc (code no record starts
  // at). A machine that is already stopped keeps to the bytes: its operand
  // reads end the slice as they always did.
  const qn::DecodedOp* base = decoded_.ops.data();
  uint64_t generation = decode_generation_;
  const qn::DecodedOp* ip = nullptr;
  bool bytes_only = r.fault;
  // The registers the records use, kept out of r so that the optimiser can
  // hold them in machine registers: r gets them before an instruction runs
  // from its bytes, and gives them back after it.
  uint8_t* data = r.data;
  uint32_t data_size = r.data_size;
  uint32_t sp = r.sp;
  uint32_t frame_base = r.frame_base;
#define QN_REGS_FROM_R()   \
  data = r.data;           \
  data_size = r.data_size; \
  sp = r.sp;               \
  frame_base = r.frame_base;

#define QN_A() LoadWord(ip->a)
#define QN_B() LoadWord(ip->b)
#define QN_PUSH(value)                          \
  {                                             \
    const uint32_t pushed = (value);            \
    if (data_size - sp < 4) [[unlikely]] {      \
      at = ip->pc;                              \
      Fault(r, qn::ScriptStop::kStackOverflow); \
      goto faulted;                             \
    }                                           \
    StoreWord(data + sp, pushed);               \
    sp += 4;                                    \
  }
// A fused pair runs as two instructions: when the push of the first would
// fail, or a bounded slice has room for one instruction only, the first runs
// alone from its bytes and the second from its own record.
#define QN_FUSED_GUARD()                \
  if (data_size - sp < 4) [[unlikely]]  \
    goto kind_Generic;                  \
  if constexpr (kBounded) {             \
    if (budget == 0) goto kind_Generic; \
    --budget;                           \
  }
#define QN_NEXT(n) \
  {                \
    ip += (n);     \
    QN_DISPATCH(); \
  }
// The jump instruction at code address `from` goes to the record's target;
// a jump back may be the one that looks at the stop request.
#define QN_JUMP(from)                                                      \
  {                                                                        \
    if (JumpTo(r, (from), ip->jump_pc) == kStepLookForStop) [[unlikely]] { \
      if (qn::IsScriptStopRequested()) {                                   \
        at = (from);                                                       \
        goto stop_requested;                                               \
      }                                                                    \
    }                                                                      \
    if (ip->jump != qn::kDecodedNoRecord) {                                \
      ip = base + ip->jump;                                                \
      QN_DISPATCH();                                                       \
    }                                                                      \
    goto resume;                                                           \
  }
#define QN_BUDGET(pc_now)   \
  if constexpr (kBounded) { \
    if (budget-- == 0) {    \
      r.pc = (pc_now);      \
      result = 1;           \
      goto leave;           \
    }                       \
  }

#if defined(QN_FAST_DISPATCH)
  // Threaded dispatch: every handler ends with its own jump to the next one,
  // which the processor predicts far better than one shared jump.
#define QN_KIND_ADDRESS(name) &&kind_##name,
  static const void* const kKinds[qn::kDecodedKindCount] = {QN_DECODED_KINDS(QN_KIND_ADDRESS)};
#undef QN_KIND_ADDRESS
#define QN_DISPATCH()       \
  {                         \
    QN_BUDGET(ip->pc);      \
    goto* kKinds[ip->kind]; \
  }
#else
#define QN_DISPATCH() goto dispatch
#endif

  goto resume;

#if !defined(QN_FAST_DISPATCH)
dispatch:
  QN_BUDGET(ip->pc);
  switch (ip->kind) {
#define QN_KIND_CASE(name) \
  case qn::kDecoded##name: goto kind_##name;
    QN_DECODED_KINDS(QN_KIND_CASE)
#undef QN_KIND_CASE
    default: goto kind_Generic;
  }
#endif

  // --- records ---------------------------------------------------------------
kind_Generic:
  at = ip->pc;
  goto run_bytes;
kind_Undecoded:
  at = ip->pc;
  ip = nullptr;
  goto run_bytes;
kind_End:
  r.pc = ip->pc;
  goto ended;
kind_PastEnd:
  r.pc = ip->pc;
  goto past_end;
kind_Nop:
  QN_NEXT(1);
kind_EndStatement:
  sp = frame_base;
  QN_NEXT(1);
kind_Push:
  QN_PUSH(QN_A());
  QN_NEXT(1);
kind_Local:
  QN_PUSH(r.arg_base + QN_A());
  QN_NEXT(1);
kind_Jump:
  sp = frame_base;
  QN_JUMP(ip->pc);
kind_Branch : {
  // As PopR: an empty stack re-reads offset 0.
  sp = sp >= 4 ? sp - 4 : 0;
  const uint32_t condition = data_size - sp >= 4 ? LoadWord(data + sp) : 0;
  sp = frame_base;
  if ((condition != 0) == ip->when) QN_JUMP(ip->pc);
  QN_NEXT(1);
}

#define QN_UNARY(name, expr)   \
  kind_##name : {              \
    const uint32_t a = QN_A(); \
    QN_PUSH(expr);             \
    QN_NEXT(1);                \
  }
#define QN_BINARY(name, expr)              \
  kind_##name : {                          \
    const uint32_t a = QN_A(), b = QN_B(); \
    QN_PUSH(expr);                         \
    QN_NEXT(1);                            \
  }
// A comparison, and the same fused with the branch on its result: the
// result is still written where the push would put it.
#define QN_COMPARE(name, expr)                                          \
  QN_BINARY(name, static_cast<uint32_t>(expr))                          \
  kind_##name##Branch : {                                               \
    QN_FUSED_GUARD();                                                   \
    const uint32_t a = QN_A(), b = QN_B();                              \
    const uint32_t condition = static_cast<uint32_t>(expr);             \
    StoreWord(data + sp, condition);                                    \
    sp = frame_base;                                                    \
    if ((condition != 0) == ip->when) QN_JUMP(ip->pc + kCompareLength); \
    QN_NEXT(2);                                                         \
  }
// An assignment of `stored` to the word at a (old: its value before), which
// pushes `pushed`; and the same fused with the end of its statement.
#define QN_ASSIGNMENT(name, stored, pushed)       \
  kind_##name : {                                 \
    [[maybe_unused]] const uint32_t old = QN_A(); \
    [[maybe_unused]] const uint32_t b = QN_B();   \
    const uint32_t now = (stored);                \
    StoreWord(ip->a, now);                        \
    QN_PUSH(pushed);                              \
    QN_NEXT(1);                                   \
  }                                               \
  kind_##name##Discard : {                        \
    QN_FUSED_GUARD();                             \
    [[maybe_unused]] const uint32_t old = QN_A(); \
    [[maybe_unused]] const uint32_t b = QN_B();   \
    const uint32_t now = (stored);                \
    StoreWord(ip->a, now);                        \
    StoreWord(data + sp, pushed);                 \
    sp = frame_base;                              \
    QN_NEXT(2);                                   \
  }

  QN_BINARY(Add, a + b)
  QN_BINARY(Sub, a - b)
  QN_BINARY(Mul, a * b)
  QN_BINARY(DivU, DivideInt(a, b, false))
  QN_BINARY(DivS, DivideInt(a, b, true))
  QN_BINARY(ModU, ModuloInt(a, b, false))
  QN_BINARY(ModS, ModuloInt(a, b, true))
  QN_BINARY(And, a & b)
  QN_BINARY(Or, a | b)
  QN_BINARY(Xor, a ^ b)
  QN_BINARY(Shl, a << (b & 31))
  QN_BINARY(Shr, a >> (b & 31))
  QN_BINARY(LogicalAnd, static_cast<uint32_t>(a != 0 && b != 0))
  QN_BINARY(LogicalOr, static_cast<uint32_t>(a != 0 || b != 0))
  QN_UNARY(Not, ~a)
  QN_UNARY(LogicalNot, static_cast<uint32_t>(a == 0))
  QN_UNARY(Neg, 0u - a)
  QN_COMPARE(GtU, a > b)
  QN_COMPARE(GtS, AsSigned(a) > AsSigned(b))
  QN_COMPARE(LtU, a < b)
  QN_COMPARE(LtS, AsSigned(a) < AsSigned(b))
  QN_COMPARE(GeU, a >= b)
  QN_COMPARE(GeS, AsSigned(a) >= AsSigned(b))
  QN_COMPARE(LeU, a <= b)
  QN_COMPARE(LeS, AsSigned(a) <= AsSigned(b))
  QN_COMPARE(Eq, a == b)
  QN_COMPARE(Ne, a != b)
  QN_ASSIGNMENT(Set, b, b)
  QN_ASSIGNMENT(AddSet, old + b, now)
  QN_ASSIGNMENT(SubSet, old - b, now)
  QN_ASSIGNMENT(MulSet, old * b, now)
  QN_ASSIGNMENT(AndSet, old & b, now)
  QN_ASSIGNMENT(OrSet, old | b, now)
  QN_ASSIGNMENT(XorSet, old ^ b, now)
  QN_ASSIGNMENT(ShlSet, old << (b & 31), now)
  QN_ASSIGNMENT(ShrUSet, old >> (b & 31), now)
  QN_ASSIGNMENT(ShrSSet, static_cast<uint32_t>(AsSigned(old) >> (b & 31)), now)
  QN_ASSIGNMENT(DivUSet, DivideInt(old, b, false), now)
  QN_ASSIGNMENT(DivSSet, DivideInt(old, b, true), now)
  QN_ASSIGNMENT(ModUSet, ModuloInt(old, b, false), now)
  QN_ASSIGNMENT(ModSSet, ModuloInt(old, b, true), now)
  QN_ASSIGNMENT(PreInc, old + 1, now)
  QN_ASSIGNMENT(PreDec, old - 1, now)
  QN_ASSIGNMENT(PostInc, old + 1, old)
  QN_ASSIGNMENT(PostDec, old - 1, old)

#undef QN_UNARY
#undef QN_BINARY
#undef QN_COMPARE
#undef QN_ASSIGNMENT

  // --- from the bytes --------------------------------------------------------
  // The code at r.pc: its record when one starts there, else one instruction
  // run from its bytes.
resume:
  if (r.pc >= r.code_length) goto past_end;
  if (!bytes_only) {
    const uint32_t index = decoded_.Find(r.pc);
    if (index != qn::kDecodedNoRecord) {
      ip = base + index;
      QN_DISPATCH();
    }
  }
  ip = nullptr;
  QN_BUDGET(r.pc);
  at = r.pc;
  goto run_bytes;

  // After an instruction ran from its bytes: on to the record that follows
  // it, unless it went elsewhere (or a native replaced the script).
after_bytes:
  if (r.fault) bytes_only = true;
  if (generation != decode_generation_) {
    base = decoded_.ops.data();
    generation = decode_generation_;
    ip = nullptr;
  }
  if (ip != nullptr && !bytes_only && ip[1].pc == r.pc) QN_NEXT(1);
  goto resume;

run_bytes:  // the instruction at `at`; ip stays on its record (or null)
  r.sp = sp;
  r.frame_base = frame_base;
#if !defined(QN_FAST_DISPATCH)
  {
    const uint8_t opcode = r.code[at];
    if (opcode == kOpEnd) {
      r.pc = at;
      goto ended;
    }
    r.pc = at + 1;
    step = Execute(r, opcode, at);
    QN_REGS_FROM_R();
    if (step != kStepContinue) goto stepped;
    if (r.pc >= r.code_length) goto past_end;
    goto after_bytes;
  }
#else
  {
    // One copy of each instruction's handling per opcode, which the
    // optimiser folds down to that opcode's case.
#define QN_SLOT_ADDRESS(n) &&slot_##n,
    static const void* const kHandlers[qn::kScriptOpcodeSlots] = {QN_DISPATCH_SLOTS(QN_SLOT_ADDRESS)};
#undef QN_SLOT_ADDRESS
    const uint8_t opcode = r.code[at];
    if (opcode >= qn::kScriptOpcodeSlots) [[unlikely]] {
      goto bad;
    }
    goto* kHandlers[opcode];
  }

// Past the end: the slice still reports 1 unless a fault stopped the script;
// the next one finds the end and reports 0.
#define QN_HANDLER(n)                     \
  slot_##n : if (n == kOpEnd) {           \
    r.pc = at;                            \
    goto ended;                           \
  }                                       \
  r.pc = at + 1;                          \
  step = Execute(r, n, at);               \
  QN_REGS_FROM_R();                       \
  if (step != kStepContinue) [[unlikely]] \
    goto stepped;                         \
  if (r.pc >= r.code_length) [[unlikely]] \
    goto past_end;                        \
  goto after_bytes;

  QN_DISPATCH_SLOTS(QN_HANDLER)
bad:
  r.pc = at + 1;
  Fault(r, qn::ScriptStop::kBadOpcode);
  result = 0;
  goto leave;
#undef QN_HANDLER
#endif

#undef QN_A
#undef QN_B
#undef QN_PUSH
#undef QN_FUSED_GUARD
#undef QN_NEXT
#undef QN_JUMP
#undef QN_BUDGET
#undef QN_DISPATCH
#undef QN_REGS_FROM_R

look_for_stop:  // after an instruction run from its bytes jumped back
  if (qn::IsScriptStopRequested()) goto stop_requested;
  if (r.pc >= r.code_length) goto past_end;
  goto after_bytes;
faulted:
  result = 0;
  goto leave;
ended:
  stop_ = qn::ScriptStop::kEnded;
  result = 0;
  goto leave;
stepped:
  if (step == kStepLookForStop) goto look_for_stop;
  result = step == kStepYield ? 1 : 0;
  goto leave;
past_end:
  result = r.fault ? 0 : 1;
  goto leave;
stop_requested:
  // The program is closing: the script ends here.
  Fault(r, qn::ScriptStop::kStopRequested);
  result = 0;
leave:
  r.sp = sp;
  r.frame_base = frame_base;
  StoreRegs(r);
  // A stopped script never runs another slice, so this is the one that
  // stopped it, and `at` the instruction that did.
  if (qn::IsScriptFault(stop_)) fault_offset_ = at;
  return result;
}

#undef QN_DISPATCH_SLOTS

int32_t qnScriptVm::Run() { return RunSlice<false>(0); }

int32_t qnScriptVm::RunBounded(uint64_t max_instructions) { return RunSlice<true>(max_instructions); }
