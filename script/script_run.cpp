// The dispatch loop and the instruction set. Every instruction is one opcode
// byte and up to three 5-byte operands (flag byte, int32). All 32-bit
// arithmetic is done on unsigned words so that overflow wraps as scripts
// expect, and the cases that trap on the processor (division of INT_MIN by -1,
// float-to-integer conversion out of range) give defined results.
#include <cmath>
#include <cstring>

#include "script/script_vm.h"

namespace {

constexpr uint8_t kFlagPop = 0x40;
constexpr uint8_t kFlagDeref = 0x10;
constexpr uint8_t kFlagFullWord = 0x80;
constexpr uint8_t kFlagSigned = 0x20;
constexpr uint8_t kFlagFloat = 0x04;  // bit 2 of the width nibble

constexpr uint8_t kOpEnd = 59;
constexpr uint32_t kInt32Min = 0x80000000u;

inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

inline uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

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

inline bool qnScriptVm::FetchRaw(uint8_t* flag, uint32_t* raw) {
  // pc_ is inside the code while an instruction runs.
  if (code_length_ - pc_ < 5) {
    Halt(qn::ScriptStop::kTruncatedCode);
    *flag = 0;
    *raw = 0;
    return false;
  }
  *flag = code_[pc_];
  *raw = LoadWord(code_ + pc_ + 1);
  pc_ += 5;
  return true;
}

inline uint32_t qnScriptVm::ReadVariable(uint32_t address, uint8_t flag, bool* found) const {
  const uint32_t width = DatumWidth(flag);
  const uint8_t* p;
  if (address < data_size_ && data_size_ - address >= width) {
    p = data_ + address;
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

inline bool qnScriptVm::StoreVariable(uint32_t address, uint8_t flag, uint32_t value) {
  const uint32_t width = DatumWidth(flag);
  uint8_t* p;
  if (address < data_size_ && data_size_ - address >= width) {
    p = data_ + address;
  } else {
    p = ResolveRange(address, width);
    if (!p) return false;
  }
  std::memcpy(p, &value, width);  // little-endian: the low bytes
  return true;
}

inline uint32_t qnScriptVm::Operand(uint8_t* flag) {
  uint32_t v;
  if (!FetchRaw(flag, &v)) return 0;
  if (*flag & kFlagPop) v = Pop();
  if (*flag & kFlagDeref) {
    bool found;
    return ReadVariable(v, *flag, &found);
  }
  return v;
}

inline uint32_t qnScriptVm::Target(uint8_t* flag) {
  uint32_t v;
  if (!FetchRaw(flag, &v)) return 0;
  if (*flag & kFlagPop) v = Pop();
  return v;
}

bool qnScriptVm::SetFrameBase(int64_t frame_base) {
  if (frame_base < 0 || frame_base > data_size_) {
    Halt(qn::ScriptStop::kBadFrame);
    return false;
  }
  frame_base_ = static_cast<uint32_t>(frame_base);
  sp_ = frame_base_;
  return true;
}

// --- native call ------------------------------------------------------------

qnScriptVm::Step qnScriptVm::CallNative(uint32_t opcode_pc) {
  uint8_t fa, fb;
  const uint32_t number = Operand(&fa);
  const uint32_t bytes = Operand(&fb);
  if (stop_ != qn::ScriptStop::kNone) return kStepEnd;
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
  if (stop_ != qn::ScriptStop::kNone) return kStepEnd

[[gnu::always_inline]] inline qnScriptVm::Step qnScriptVm::Execute(uint8_t opcode, uint32_t opcode_pc) {
  uint8_t fa = 0, fb = 0, fc = 0;
  uint32_t a, b, c;
  auto push = [this](uint32_t v) { return Push(v) ? kStepContinue : kStepEnd; };
  switch (opcode) {
    case 0: return kStepContinue;

    // Arithmetic and logic: pop or read A and B, push one word.
    case 1:
    case 2:
    case 3:
    case 4: {
      a = Operand(&fa);
      b = Operand(&fb);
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
      a = Operand(&fa);
      b = Operand(&fb);
      QN_OPERANDS_READ();
      return push(ModuloInt(a, b, (fa | fb) & kFlagSigned));
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14: {
      a = Operand(&fa);
      b = Operand(&fb);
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
      a = Operand(&fa);
      QN_OPERANDS_READ();
      return push(~a);
    case 12:
      a = Operand(&fa);
      QN_OPERANDS_READ();
      return push(a == 0);
    case 15:
    case 16:
    case 17:
    case 18: {
      a = Operand(&fa);
      b = Operand(&fb);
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
      a = Operand(&fa);
      b = Operand(&fb);
      QN_OPERANDS_READ();
      const bool equal = (fa & kFlagFloat) ? AsFloat(a) == AsFloat(b) : a == b;
      return push(opcode == 19 ? equal : !equal);
    }
    case 26:
      a = Operand(&fa);
      QN_OPERANDS_READ();
      return push((fa & kFlagFloat) ? FloatBits(-AsFloat(a)) : 0u - a);

    // Assignments: T is always an address; its flag gives width, sign and float.
    case 21: {
      const uint32_t t = Target(&fa);
      b = Operand(&fb);
      QN_OPERANDS_READ();
      if (!StoreVariable(t, fa, b)) return push(t);
      const uint32_t width = DatumWidth(fa);
      return push(width == 1 ? (b & 0xFF) : width == 2 ? (b & 0xFFFF) : b);
    }
    case 22:
    case 23:
    case 24:
    case 25: {
      const uint32_t t = Target(&fa);
      QN_OPERANDS_READ();
      bool found;
      const uint32_t old = ReadVariable(t, fa, &found);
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
      StoreVariable(t, fa, now);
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
      const uint32_t t = Target(&fa);
      b = Operand(&fb);
      QN_OPERANDS_READ();
      bool found;
      const uint32_t v = ReadVariable(t, fa, &found);
      if (!found) return push(b);
      const bool is_signed = (fa | fb) & kFlagSigned;
      const bool is_float = (fa | fb) & kFlagFloat;
      uint32_t r;
      switch (opcode) {
        case 27: r = ModuloInt(v, b, is_signed); break;
        case 28: r = v & b; break;
        case 29: r = is_float ? FloatBits(AsFloat(v) * AsFloat(b)) : v * b; break;
        case 30: r = is_float ? FloatBits(AsFloat(v) + AsFloat(b)) : v + b; break;
        case 31: r = is_float ? FloatBits(AsFloat(v) - AsFloat(b)) : v - b; break;
        case 32: r = is_float ? DivideFloat(v, b) : DivideInt(v, b, is_signed); break;
        case 33: r = v << (b & 31); break;
        case 34: r = is_signed ? static_cast<uint32_t>(AsSigned(v) >> (b & 31)) : v >> (b & 31); break;
        case 35: r = v ^ b; break;
        default: r = v | b; break;
      }
      StoreVariable(t, fa, r);
      return push(r);  // the value before narrowing to the variable's width
    }

    // Stack, memory and frames.
    case 37:
    case 46:
    case 47: {
      if (!FetchRaw(&fa, &a)) return kStepEnd;
      if (fa & kFlagPop) a = Pop();
      if (opcode == 47 || (opcode == 37 && (fa & kFlagDeref))) {
        bool found;
        a = ReadVariable(a, kFlagFullWord, &found);
      }
      return push(a);
    }
    case 38: {
      const uint32_t t = Target(&fa);
      QN_OPERANDS_READ();
      const uint32_t v = Pop();
      const uint8_t width = fa & 0x0F;
      if (width >= 1 && width <= 4) StoreVariable(t, width == 4 ? 3 : width, v);
      return kStepContinue;
    }
    case 45:
      Pop();
      return kStepContinue;
    case 48: {
      const uint32_t t = Target(&fa);
      b = Operand(&fb);
      QN_OPERANDS_READ();
      if (b > sp_) {
        Halt(qn::ScriptStop::kBadFrame);
        return kStepEnd;
      }
      if (uint8_t* dst = ResolveRange(t, b)) std::memmove(dst, data_ + sp_ - b, b);
      return kStepContinue;
    }
    case 49:
    case 50:
      a = Operand(&fa);
      QN_OPERANDS_READ();
      return SetFrameBase(int64_t{frame_base_} + (opcode == 49 ? int64_t{AsSigned(a)} : -int64_t{AsSigned(a)}))
                 ? kStepContinue
                 : kStepEnd;
    case 58: {
      const uint32_t v = Pop();
      if (!Push(v)) return kStepEnd;
      return push(v);
    }
    case 60: sp_ = frame_base_; return kStepContinue;
    case 61:
      a = Operand(&fa);
      QN_OPERANDS_READ();
      return push(arg_base_ + a);
    case 62: {
      if (!FetchRaw(&fa, &a)) return kStepEnd;
      if (fa & kFlagPop) a = Pop();
      if (fa & kFlagDeref) {
        bool found;
        a = ReadVariable(a, kFlagFullWord, &found);
      }
      b = Operand(&fb);
      QN_OPERANDS_READ();
      return push(a + b);
    }

    // Control flow. Targets are compared unsigned with the code length by the
    // loop, so a negative or far target simply ends the script.
    case 39:
    case 40: {
      a = Operand(&fa);
      QN_OPERANDS_READ();
      const uint32_t condition = Pop();
      if ((condition == 0) == (opcode == 39)) pc_ = a;
      sp_ = frame_base_;
      return kStepContinue;
    }
    case 41:
      a = Operand(&fa);
      QN_OPERANDS_READ();
      pc_ = a;
      sp_ = frame_base_;
      return kStepContinue;
    case 42: {
      a = Operand(&fa);
      b = Operand(&fb);
      QN_OPERANDS_READ();
      if (!Push(pc_) || !Push(arg_base_) || !Push(frame_base_)) return kStepEnd;
      if (b > sp_ - 12) {
        Halt(qn::ScriptStop::kBadFrame);
        return kStepEnd;
      }
      frame_base_ = sp_;
      arg_base_ = sp_ - b - 12;
      pc_ = a;
      return kStepContinue;
    }
    case 43: return CallNative(opcode_pc);
    case 44: {
      a = Operand(&fa);  // result bytes
      b = Operand(&fb);  // argument bytes
      QN_OPERANDS_READ();
      const uint32_t result_end = sp_;
      const uint64_t frame_top = uint64_t{arg_base_} + b + 12;
      if (a > result_end || frame_top > data_size_) {
        Halt(qn::ScriptStop::kBadFrame);
        return kStepEnd;
      }
      sp_ = static_cast<uint32_t>(frame_top);
      const uint32_t caller_frame = Pop();
      const uint32_t caller_args = Pop();
      const uint32_t return_pc = Pop();
      sp_ -= b;
      if (caller_frame > data_size_ || data_size_ - sp_ < a) {
        Halt(qn::ScriptStop::kBadFrame);
        return kStepEnd;
      }
      frame_base_ = caller_frame;
      arg_base_ = caller_args;
      pc_ = return_pc;
      if (a > 0) {
        std::memmove(data_ + sp_, data_ + result_end - a, a);
        sp_ += a;
      }
      return kStepContinue;
    }
    case 51:
      switch_value_ = Pop();
      return kStepContinue;
    case 52:
      a = Operand(&fa);
      b = Operand(&fb);
      QN_OPERANDS_READ();
      if (a == switch_value_) pc_ = b;
      return kStepContinue;
    case 53: {
      a = Operand(&fa);
      b = Operand(&fb);
      c = Operand(&fc);
      QN_OPERANDS_READ();
      const uint32_t low = a < b ? a : b, high = a < b ? b : a;
      if (switch_value_ >= low && switch_value_ <= high) pc_ = c;
      return kStepContinue;
    }

    // Conversions.
    case 54:
      a = Operand(&fa);
      QN_OPERANDS_READ();
      return push(FloatBits(static_cast<float>(a)));
    case 55:
      a = Operand(&fa);
      QN_OPERANDS_READ();
      return push(FloatBits(static_cast<float>(AsSigned(a))));
    case 56:
    case 57:
      a = Operand(&fa);
      QN_OPERANDS_READ();
      return push(FloatToInt(a));

    // Debug information.
    case 65: {
      a = Operand(&fa);
      b = Operand(&fb);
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
      Operand(&fa);
      QN_OPERANDS_READ();
      return kStepContinue;
    case 67:
      Operand(&fa);
      Operand(&fb);
      QN_OPERANDS_READ();
      return kStepContinue;

    default:  // 63, 64 and everything above 68 have no meaning
      Halt(qn::ScriptStop::kBadOpcode);
      return kStepEnd;
  }
}

#undef QN_OPERANDS_READ

template <bool kBounded>
int32_t qnScriptVm::RunSlice(uint64_t budget) {
  if (!code_ || pc_ >= code_length_) {
    if (stop_ == qn::ScriptStop::kNone) stop_ = qn::ScriptStop::kEnded;
    return 0;
  }
  for (;;) {
    const uint32_t at = pc_;
    const uint8_t opcode = code_[at];
    if (opcode == kOpEnd) {
      stop_ = qn::ScriptStop::kEnded;
      return 0;
    }
    if constexpr (kBounded) {
      if (budget-- == 0) return 1;
    }
    pc_ = at + 1;
    const Step step = Execute(opcode, at);
    if (step != kStepContinue) return step == kStepYield ? 1 : 0;
    // Past the end: this slice still reports 1 unless a fault stopped the
    // script; the next one finds the end and reports 0.
    if (pc_ >= code_length_) return stop_ == qn::ScriptStop::kNone ? 1 : 0;
  }
}

int32_t qnScriptVm::Run() { return RunSlice<false>(0); }

int32_t qnScriptVm::RunBounded(uint64_t max_instructions) { return RunSlice<true>(max_instructions); }
