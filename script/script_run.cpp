// The dispatch loop and the instruction set. Every instruction is one opcode
// byte and up to three 5-byte operands (flag byte, int32). All 32-bit
// arithmetic is done on unsigned words so that overflow wraps as scripts
// expect, and the cases that trap on the processor (division of INT_MIN by -1,
// float-to-integer conversion out of range) give defined results.
#include <cmath>
#include <cstring>

#include "script/script_float.h"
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

constexpr uint8_t kFlagPop = 0x40;
constexpr uint8_t kFlagDeref = 0x10;
constexpr uint8_t kFlagFullWord = 0x80;
constexpr uint8_t kFlagSigned = 0x20;
constexpr uint8_t kFlagFloat = 0x04;  // bit 2 of the width nibble

constexpr uint32_t kInt32Min = 0x80000000u;

inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

using qn::AsFloat;
using qn::FloatBits;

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

// Truncation toward zero, keeping the low 32 bits of a 64-bit conversion, so
// float values from 2^31 to 2^32 still convert to their unsigned bits.
// NaN and values beyond the 64-bit range give 0.
inline uint32_t FloatToInt(uint32_t bits) {
  const float f = AsFloat(bits);
  if (!(std::fabs(f) < 9223372036854775808.0f)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(f)));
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
};

QN_INLINE void qnScriptVm::LoadRegs(Regs& r) const {
  r = {code_, data_, code_length_, data_size_, pc_, sp_, frame_base_, arg_base_, switch_value_,
       stop_ != qn::ScriptStop::kNone};
}

QN_INLINE void qnScriptVm::StoreRegs(const Regs& r) {
  pc_ = r.pc;
  sp_ = r.sp;
  frame_base_ = r.frame_base;
  arg_base_ = r.arg_base;
  switch_value_ = r.switch_value;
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
  if (r.data_size - r.sp >= 4) [[likely]] std::memcpy(&value, r.data + r.sp, 4);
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

QN_INLINE uint32_t qnScriptVm::ReadVariable(const Regs& r, uint32_t address, uint8_t flag,
                                                                bool* found) const {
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

QN_INLINE bool qnScriptVm::StoreVariable(const Regs& r, uint32_t address, uint8_t flag,
                                                             uint32_t value) {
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
  if (*flag == 0x03) [[likely]] return v;
  if (*flag == 0x13 && v < r.data_size && r.data_size - v >= 4) [[likely]] return LoadWord(r.data + v);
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

#define QN_OPERANDS_READ() \
  if (r.fault) [[unlikely]] return kStepEnd

QN_INLINE qnScriptVm::Step qnScriptVm::Execute(Regs& r, uint8_t opcode, uint32_t opcode_pc) {
  uint8_t fa = 0, fb = 0, fc = 0;
  uint32_t a, b, c;
  auto push = [this, &r](uint32_t v) { return PushR(r, v) ? kStepContinue : kStepEnd; };
  switch (opcode) {
    case 0: return kStepContinue;

    // Arithmetic and logic: pop or read A and B, push one word.
    case 1:
    case 2:
    case 3:
    case 4: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      if ((fa | fb) & kFlagFloat) {
        const float x = AsFloat(a), y = AsFloat(b);
        switch (opcode) {
          case 1: return push(FloatBits(x + y));
          case 2: return push(FloatBits(x - y));
          case 3: return push(FloatBits(x * y));
          default: return push(DivideFloat(a, b));
        }
      }
      switch (opcode) {
        case 1: return push(a + b);
        case 2: return push(a - b);
        case 3: return push(a * b);
        default: return push(DivideInt(a, b, (fa | fb) & kFlagSigned));
      }
    }
    case 5:
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      return push(ModuloInt(a, b, (fa | fb) & kFlagSigned));
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      switch (opcode) {
        case 6: return push(a & b);
        case 7: return push(a | b);
        case 9: return push(a ^ b);
        case 10: return push(a << (b & 31));
        case 11: return push(a >> (b & 31));
        case 13: return push(a != 0 && b != 0);
        default: return push(a != 0 || b != 0);
      }
    }
    case 8:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(~a);
    case 12:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(a == 0);
    case 15:
    case 16:
    case 17:
    case 18: {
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
        case 15: return push(order == 1);
        case 16: return push(order == -1);
        case 17: return push(order == 1 || order == 0);
        default: return push(order == -1 || order == 0);
      }
    }
    case 19:
    case 20: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      const bool equal = (fa & kFlagFloat) ? AsFloat(a) == AsFloat(b) : a == b;
      return push(opcode == 19 ? equal : !equal);
    }
    case 26:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push((fa & kFlagFloat) ? FloatBits(-AsFloat(a)) : 0u - a);

    // Assignments: T is always an address; its flag gives width, sign and float.
    case 21: {
      const uint32_t t = Target(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      if (!StoreVariable(r, t, fa, b)) return push(t);
      const uint32_t width = DatumWidth(fa);
      return push(width == 1 ? (b & 0xFF) : width == 2 ? (b & 0xFFFF) : b);
    }
    case 22:
    case 23:
    case 24:
    case 25: {
      const uint32_t t = Target(r, &fa);
      QN_OPERANDS_READ();
      bool found;
      const uint32_t old = ReadVariable(r, t, fa, &found);
      if (!found) return push(t);
      const bool up = opcode == 22 || opcode == 24;
      uint32_t now = old;
      switch (fa & 0x0F) {
        case 1:
        case 2:
        case 3: now = up ? old + 1 : old - 1; break;
        case 4: now = FloatBits(AsFloat(old) + (up ? 1.0f : -1.0f)); break;
        default: break;  // other widths stay unchanged
      }
      StoreVariable(r, t, fa, now);
      return push(opcode <= 23 ? now : old);
    }
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36: {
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
        case 27: res = ModuloInt(v, b, is_signed); break;
        case 28: res = v & b; break;
        case 29: res = is_float ? FloatBits(AsFloat(v) * AsFloat(b)) : v * b; break;
        case 30: res = is_float ? FloatBits(AsFloat(v) + AsFloat(b)) : v + b; break;
        case 31: res = is_float ? FloatBits(AsFloat(v) - AsFloat(b)) : v - b; break;
        case 32: res = is_float ? DivideFloat(v, b) : DivideInt(v, b, is_signed); break;
        case 33: res = v << (b & 31); break;
        case 34: res = is_signed ? static_cast<uint32_t>(AsSigned(v) >> (b & 31)) : v >> (b & 31); break;
        case 35: res = v ^ b; break;
        default: res = v | b; break;
      }
      StoreVariable(r, t, fa, res);
      return push(res);  // the value before narrowing to the variable's width
    }

    // Stack, memory and frames.
    case 37:
    case 46:
    case 47: {
      if (!FetchRaw(r, &fa, &a)) return kStepEnd;
      if (fa & kFlagPop) a = PopR(r);
      if (opcode == 47 || (opcode == 37 && (fa & kFlagDeref))) {
        bool found;
        a = ReadVariable(r, a, kFlagFullWord, &found);
      }
      return push(a);
    }
    case 38: {
      const uint32_t t = Target(r, &fa);
      QN_OPERANDS_READ();
      const uint32_t v = PopR(r);
      const uint8_t width = fa & 0x0F;
      if (width >= 1 && width <= 4) StoreVariable(r, t, width == 4 ? 3 : width, v);
      return kStepContinue;
    }
    case 45:
      PopR(r);
      return kStepContinue;
    case 48: {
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
    case 49:
    case 50:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return SetFrameBase(r, int64_t{r.frame_base} + (opcode == 49 ? int64_t{AsSigned(a)} : -int64_t{AsSigned(a)}))
                 ? kStepContinue
                 : kStepEnd;
    case 58: {
      const uint32_t v = PopR(r);
      if (!PushR(r, v)) return kStepEnd;
      return push(v);
    }
    case 60: r.sp = r.frame_base; return kStepContinue;
    case 61:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(r.arg_base + a);
    case 62: {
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
    case 39:
    case 40: {
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      const uint32_t condition = PopR(r);
      if ((condition == 0) == (opcode == 39)) r.pc = a;
      r.sp = r.frame_base;
      return kStepContinue;
    }
    case 41:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      r.pc = a;
      r.sp = r.frame_base;
      return kStepContinue;
    case 42: {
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
      r.pc = a;
      return kStepContinue;
    }
    case 43: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      // Natives see and change the machine through its members.
      StoreRegs(r);
      const Step step = CallNative(a, b, opcode_pc);
      LoadRegs(r);
      return step;
    }
    case 44: {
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
      r.pc = return_pc;
      if (a > 0) {
        std::memmove(r.data + r.sp, r.data + result_end - a, a);
        r.sp += a;
      }
      return kStepContinue;
    }
    case 51:
      r.switch_value = PopR(r);
      return kStepContinue;
    case 52:
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      QN_OPERANDS_READ();
      if (a == r.switch_value) r.pc = b;
      return kStepContinue;
    case 53: {
      a = Operand(r, &fa);
      b = Operand(r, &fb);
      c = Operand(r, &fc);
      QN_OPERANDS_READ();
      const uint32_t low = a < b ? a : b, high = a < b ? b : a;
      if (r.switch_value >= low && r.switch_value <= high) r.pc = c;
      return kStepContinue;
    }

    // Conversions.
    case 54:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(FloatBits(static_cast<float>(a)));
    case 55:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(FloatBits(static_cast<float>(AsSigned(a))));
    case 56:
    case 57:
      a = Operand(r, &fa);
      QN_OPERANDS_READ();
      return push(FloatToInt(a));

    // Debug information.
    case 65: {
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
    case 66:
    case 68:
      Operand(r, &fa);
      QN_OPERANDS_READ();
      return kStepContinue;
    case 67:
      Operand(r, &fa);
      Operand(r, &fb);
      QN_OPERANDS_READ();
      return kStepContinue;

    default:  // 63, 64 and everything above 68 have no meaning
      Fault(r, qn::ScriptStop::kBadOpcode);
      return kStepEnd;
  }
}

#undef QN_OPERANDS_READ

// Opcodes with a handler in the dispatch table (59 ends the slice before it runs).
#define QN_HANDLED_OPCODES(X) \
  X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(32) X(33) X(34) X(35) X(36) X(37) X(38) X(39) X(40) X(41) X(42) X(43) X(44) X(45) X(46) X(47) X(48) X(49) X(50) X(51) X(52) X(53) X(54) X(55) X(56) X(57) X(58) X(60) X(61) X(62) X(63) X(64) X(65) X(66) X(67) X(68)

// Opcodes 0..68 have a table slot; everything above ends the script.
[[maybe_unused]] constexpr uint32_t kOpcodeCount = 69;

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
  int32_t result = 0;
  uint32_t at = 0;
  Step step;
#if !defined(QN_FAST_DISPATCH)
  // Unoptimised and sanitizer builds use one plain loop: the threaded
  // form below relies on the optimiser to fold each handler's copy of the
  // instruction switch down to its own case.
  for (;;) {
    if constexpr (kBounded) {
      if (budget-- == 0) {
        result = 1;
        goto leave;
      }
    }
    at = r.pc;
    const uint8_t opcode = r.code[at];
    if (opcode == 59) goto op_59;
    r.pc = at + 1;
    step = Execute(r, opcode, at);
    if (step != kStepContinue) goto stepped;
    if (r.pc >= r.code_length) goto past_end;
  }
#else
  // Threaded dispatch: every handler ends with its own jump to the next one,
  // which the processor predicts far better than one shared jump.
  static const void* const kHandlers[kOpcodeCount] = {&&op_0, &&op_1, &&op_2, &&op_3, &&op_4, &&op_5, &&op_6, &&op_7, &&op_8, &&op_9, &&op_10, &&op_11, &&op_12, &&op_13, &&op_14, &&op_15, &&op_16, &&op_17, &&op_18, &&op_19, &&op_20, &&op_21, &&op_22, &&op_23, &&op_24, &&op_25, &&op_26, &&op_27, &&op_28, &&op_29, &&op_30, &&op_31, &&op_32, &&op_33, &&op_34, &&op_35, &&op_36, &&op_37, &&op_38, &&op_39, &&op_40, &&op_41, &&op_42, &&op_43, &&op_44, &&op_45, &&op_46, &&op_47, &&op_48, &&op_49, &&op_50, &&op_51, &&op_52, &&op_53, &&op_54, &&op_55, &&op_56, &&op_57, &&op_58, &&op_59, &&op_60, &&op_61, &&op_62, &&op_63, &&op_64, &&op_65, &&op_66, &&op_67, &&op_68};

#define QN_DISPATCH()                                 \
  do {                                                \
    if constexpr (kBounded) {                         \
      if (budget-- == 0) {                            \
        result = 1;                                   \
        goto leave;                                   \
      }                                               \
    }                                                 \
    at = r.pc;                                        \
    const uint8_t opcode = r.code[at];                \
    if (opcode >= kOpcodeCount) [[unlikely]] goto bad; \
    goto* kHandlers[opcode];                          \
  } while (0)

// Past the end: the slice still reports 1 unless a fault stopped the script;
// the next one finds the end and reports 0.
#define QN_HANDLER(n)                                           \
  op_##n : r.pc = at + 1;                                       \
  step = Execute(r, n, at);                                     \
  if (step != kStepContinue) [[unlikely]] goto stepped;         \
  if (r.pc >= r.code_length) [[unlikely]] goto past_end;        \
  QN_DISPATCH();

  QN_DISPATCH();
  QN_HANDLED_OPCODES(QN_HANDLER)
bad:
  Fault(r, qn::ScriptStop::kBadOpcode);
  result = 0;
  goto leave;
#undef QN_HANDLER
#undef QN_DISPATCH
#endif

op_59:
  stop_ = qn::ScriptStop::kEnded;
  result = 0;
  goto leave;
stepped:
  result = step == kStepYield ? 1 : 0;
  goto leave;
past_end:
  result = r.fault ? 0 : 1;
leave:
  StoreRegs(r);
  return result;
}

#undef QN_HANDLED_OPCODES

int32_t qnScriptVm::Run() { return RunSlice<false>(0); }

int32_t qnScriptVm::RunBounded(uint64_t max_instructions) { return RunSlice<true>(max_instructions); }
