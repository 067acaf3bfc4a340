// Decoding a script's code into the machine's records (script_decoded.h).
// Each kind chosen here must have exactly the effects the instruction has
// when run from its bytes; anything this file is unsure of stays kGeneric.
#include <algorithm>
#include <cstring>

#include "script/script_decoded.h"
#include "script/script_opcodes.h"

namespace qn {
namespace {

using enum ScriptOpcode;

struct RawOperand {
  uint8_t flag;
  uint32_t word;
};

// Where a simple operand's word is: the data area, or the record's immediate.
enum class OperandPlace { kNone, kImmediate, kData };

uint32_t ReadCodeWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool WordInData(uint32_t address, uint32_t data_size) { return address < data_size && data_size - address >= 4; }

// A value operand read without a pop and without float meaning: an
// immediate, or a 4-byte variable wholly inside the data area.
OperandPlace ValuePlace(const RawOperand& op, uint32_t data_size) {
  if (op.flag & (kOperandFlagPop | kOperandFlagFloat)) return OperandPlace::kNone;
  if (!(op.flag & kOperandFlagDeref)) return OperandPlace::kImmediate;
  const uint8_t width = op.flag & 0x0F;
  const bool four_bytes = (op.flag & kOperandFlagFullWord) || (width != 1 && width != 2);
  return four_bytes && WordInData(op.word, data_size) ? OperandPlace::kData : OperandPlace::kNone;
}

// An assignment's target read and written as a plain 4-byte integer inside
// the data area (width nibble 3, no pop, no float).
bool SimpleTarget(const RawOperand& op, uint32_t data_size) {
  return !(op.flag & kOperandFlagPop) && (op.flag & 0x0F) == 3 && WordInData(op.word, data_size);
}

// A branch or jump target given as a constant.
bool ConstantTarget(const RawOperand& op) { return !(op.flag & (kOperandFlagPop | kOperandFlagDeref)); }

bool IsSigned(const RawOperand* ops, int n) {
  uint8_t flags = 0;
  for (int i = 0; i < n; ++i) flags |= ops[i].flag;
  return flags & kOperandFlagSigned;
}

uint8_t Pick(bool is_signed, DecodedKind unsigned_kind, DecodedKind signed_kind) {
  return is_signed ? signed_kind : unsigned_kind;
}

// The kind of a binary operation on two simple values, or kDecodedGeneric.
uint8_t BinaryKind(uint8_t opcode, bool is_signed) {
  switch (opcode) {
    case kOpAdd: return kDecodedAdd;
    case kOpSub: return kDecodedSub;
    case kOpMul: return kDecodedMul;
    case kOpDiv: return Pick(is_signed, kDecodedDivU, kDecodedDivS);
    case kOpMod: return Pick(is_signed, kDecodedModU, kDecodedModS);
    case kOpAnd: return kDecodedAnd;
    case kOpOr: return kDecodedOr;
    case kOpXor: return kDecodedXor;
    case kOpShl: return kDecodedShl;
    case kOpShr: return kDecodedShr;
    case kOpLogicalAnd: return kDecodedLogicalAnd;
    case kOpLogicalOr: return kDecodedLogicalOr;
    case kOpGreater: return Pick(is_signed, kDecodedGtU, kDecodedGtS);
    case kOpLess: return Pick(is_signed, kDecodedLtU, kDecodedLtS);
    case kOpGreaterEqual: return Pick(is_signed, kDecodedGeU, kDecodedGeS);
    case kOpLessEqual: return Pick(is_signed, kDecodedLeU, kDecodedLeS);
    case kOpEqual: return kDecodedEq;
    case kOpNotEqual: return kDecodedNe;
    default: return kDecodedGeneric;
  }
}

uint8_t AssignmentKind(uint8_t opcode, bool is_signed) {
  switch (opcode) {
    case kOpSet: return kDecodedSet;
    case kOpAddSet: return kDecodedAddSet;
    case kOpSubSet: return kDecodedSubSet;
    case kOpMulSet: return kDecodedMulSet;
    case kOpAndSet: return kDecodedAndSet;
    case kOpOrSet: return kDecodedOrSet;
    case kOpXorSet: return kDecodedXorSet;
    case kOpShlSet: return kDecodedShlSet;
    case kOpShrSet: return Pick(is_signed, kDecodedShrUSet, kDecodedShrSSet);
    case kOpDivSet: return Pick(is_signed, kDecodedDivUSet, kDecodedDivSSet);
    case kOpModSet: return Pick(is_signed, kDecodedModUSet, kDecodedModSSet);
    default: return kDecodedGeneric;
  }
}

uint8_t StepKind(uint8_t opcode) {
  switch (opcode) {
    case kOpPreInc: return kDecodedPreInc;
    case kOpPreDec: return kDecodedPreDec;
    case kOpPostInc: return kDecodedPostInc;
    case kOpPostDec: return kDecodedPostDec;
    default: return kDecodedGeneric;
  }
}

bool IsCompare(uint8_t kind) { return kind >= kDecodedGtU && kind <= kDecodedNe; }
bool IsAssignment(uint8_t kind) { return kind >= kDecodedSet && kind <= kDecodedPostDec; }

static_assert(kDecodedNe - kDecodedGtU == kDecodedNeBranch - kDecodedGtUBranch, "a branch kind per compare");
static_assert(kDecodedPostDec - kDecodedSet == kDecodedPostDecDiscard - kDecodedSetDiscard,
              "a discarding kind per assignment");

// Points the record's operand at its word.
void PlaceOperand(OperandPlace place, uint32_t word, uint8_t* data, uint8_t** slot, uint32_t* imm) {
  *imm = word;
  *slot = place == OperandPlace::kData ? data + word : nullptr;  // immediates: fixed after the records settle
}

// Chooses the record of one whole instruction.
DecodedOp DecodeOne(uint8_t opcode, const RawOperand* ops, int n, uint8_t* data, uint32_t data_size) {
  DecodedOp op;
  op.imm_a = n > 0 ? ops[0].word : 0;
  op.imm_b = n > 1 ? ops[1].word : 0;
  switch (opcode) {
    case kOpNop: op.kind = kDecodedNop; return op;
    case kOpEnd: op.kind = kDecodedEnd; return op;
    case kOpEndStatement: op.kind = kDecodedEndStatement; return op;
    case kOpJump:
    case kOpJumpIfZero:
    case kOpJumpIfNotZero:
      if (!ConstantTarget(ops[0])) return op;
      op.kind = opcode == kOpJump ? kDecodedJump : kDecodedBranch;
      op.when = opcode == kOpJumpIfNotZero;
      op.jump_pc = ops[0].word;
      return op;
    case kOpPush:
    case kOpPushRaw:
    case kOpLoad: {
      if (ops[0].flag & kOperandFlagPop) return op;
      const bool deref = opcode == kOpLoad || (opcode == kOpPush && (ops[0].flag & kOperandFlagDeref));
      if (deref && !WordInData(ops[0].word, data_size)) return op;
      PlaceOperand(deref ? OperandPlace::kData : OperandPlace::kImmediate, ops[0].word, data, &op.a, &op.imm_a);
      op.kind = kDecodedPush;
      return op;
    }
    case kOpLocal: {
      const OperandPlace place = ValuePlace(ops[0], data_size);
      if (place == OperandPlace::kNone) return op;
      PlaceOperand(place, ops[0].word, data, &op.a, &op.imm_a);
      op.kind = kDecodedLocal;
      return op;
    }
    case kOpNot:
    case kOpLogicalNot:
    case kOpNeg: {
      const OperandPlace place = ValuePlace(ops[0], data_size);
      if (place == OperandPlace::kNone) return op;
      PlaceOperand(place, ops[0].word, data, &op.a, &op.imm_a);
      op.kind = opcode == kOpNot ? kDecodedNot : opcode == kOpLogicalNot ? kDecodedLogicalNot : kDecodedNeg;
      return op;
    }
    case kOpPreInc:
    case kOpPreDec:
    case kOpPostInc:
    case kOpPostDec:
      if (!SimpleTarget(ops[0], data_size)) return op;
      PlaceOperand(OperandPlace::kData, ops[0].word, data, &op.a, &op.imm_a);
      op.kind = StepKind(opcode);
      return op;
    default: break;
  }
  if (n != 2) return op;
  const OperandPlace place_b = ValuePlace(ops[1], data_size);
  if (place_b == OperandPlace::kNone) return op;
  const bool is_signed = IsSigned(ops, 2);
  const uint8_t assignment = AssignmentKind(opcode, is_signed);
  if (assignment != kDecodedGeneric) {
    if (!SimpleTarget(ops[0], data_size)) return op;
    PlaceOperand(OperandPlace::kData, ops[0].word, data, &op.a, &op.imm_a);
    PlaceOperand(place_b, ops[1].word, data, &op.b, &op.imm_b);
    op.kind = assignment;
    return op;
  }
  const uint8_t binary = BinaryKind(opcode, is_signed);
  const OperandPlace place_a = ValuePlace(ops[0], data_size);
  if (binary == kDecodedGeneric || place_a == OperandPlace::kNone) return op;
  PlaceOperand(place_a, ops[0].word, data, &op.a, &op.imm_a);
  PlaceOperand(place_b, ops[1].word, data, &op.b, &op.imm_b);
  op.kind = binary;
  return op;
}

}  // namespace

void DecodedScript::Clear() {
  ops.clear();
  ops.shrink_to_fit();
  pcs.clear();
  pcs.shrink_to_fit();
}

uint32_t DecodedScript::Find(uint32_t pc) const {
  auto it = std::lower_bound(pcs.begin(), pcs.end(), pc);
  return it != pcs.end() && *it == pc ? static_cast<uint32_t>(it - pcs.begin()) : kDecodedNoRecord;
}

void DecodeScript(const uint8_t* code, uint32_t code_length, uint8_t* data, uint32_t data_size, DecodedScript* out) {
  out->Clear();
  // Instructions run in order from the first byte; decoding stops at an
  // opcode without a meaning or one cut off by the end of the code (both
  // stop the script when run from their bytes).
  uint32_t pc = 0;
  while (pc < code_length && out->ops.size() < kMaxDecodedInstructions) {
    const uint8_t opcode = code[pc];
    const ScriptOpcodeInfo* info = FindScriptOpcode(opcode);
    out->pcs.push_back(pc);
    const int n = info ? info->operand_count() : 0;
    const uint64_t length = 1 + 5 * uint64_t(n);
    if (!info || code_length - pc < length) {
      out->ops.push_back(DecodedOp{});
      pc = info ? code_length : pc + 1;
      break;
    }
    RawOperand ops[3] = {};
    for (int i = 0; i < n; ++i) ops[i] = {code[pc + 1 + 5 * i], ReadCodeWord(code + pc + 2 + 5 * i)};
    out->ops.push_back(DecodeOne(opcode, ops, n, data, data_size));
    pc += static_cast<uint32_t>(length);
  }
  DecodedOp last;
  last.kind = pc >= code_length ? kDecodedPastEnd : kDecodedUndecoded;
  out->ops.push_back(last);
  out->pcs.push_back(pc);

  // The records are in place: immediates point at their own words, branches
  // at their targets' records, and the frequent pairs fuse.
  const size_t count = out->ops.size() - 1;
  for (size_t i = 0; i < out->ops.size(); ++i) {
    DecodedOp& op = out->ops[i];
    op.pc = out->pcs[i];
    if (!op.a) op.a = reinterpret_cast<uint8_t*>(&op.imm_a);
    if (!op.b) op.b = reinterpret_cast<uint8_t*>(&op.imm_b);
    if (op.kind == kDecodedJump || op.kind == kDecodedBranch) {
      op.jump = op.jump_pc < code_length ? out->Find(op.jump_pc) : kDecodedNoRecord;
    }
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    DecodedOp& op = out->ops[i];
    const DecodedOp& next = out->ops[i + 1];
    if (IsCompare(op.kind) && next.kind == kDecodedBranch) {
      op.kind = static_cast<uint8_t>(op.kind - kDecodedGtU + kDecodedGtUBranch);
      op.jump = next.jump;
      op.jump_pc = next.jump_pc;
      op.when = next.when;
    } else if (IsAssignment(op.kind) && next.kind == kDecodedEndStatement) {
      op.kind = static_cast<uint8_t>(op.kind - kDecodedSet + kDecodedSetDiscard);
    }
  }
}

}  // namespace qn
