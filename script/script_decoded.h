// The byte-code machine's decoded form of a script: at load, the code is read
// once from its first byte into one record per instruction, with operand
// addresses and kinds resolved and checked there, so the dispatch loop runs
// the common forms without decoding or checking anything again.
//
// A record stands for the instruction at the same index of the start table
// (DecodedScript::pcs). Only forms whose every effect the record can carry get
// a kind of their own: immediates, word variables wholly inside the data area,
// integer (not float) arithmetic and branches to a constant address. Every
// other instruction is kGeneric and runs from its bytes, as does code that is
// reached at an address no record starts at. Frequent pairs are fused into the
// first record of the pair (a comparison and the branch on it; an assignment
// and the end of its statement); the second keeps its own record, so a jump
// into the middle of a pair still lands on an instruction.
#pragma once

#include <cstdint>
#include <vector>

namespace qn {

// Operand flag bits of the instruction encoding.
inline constexpr uint8_t kOperandFlagPop = 0x40;       // the value is popped, not taken from the word
inline constexpr uint8_t kOperandFlagDeref = 0x10;     // the word is the address of the value
inline constexpr uint8_t kOperandFlagFullWord = 0x80;  // the datum is 4 bytes whatever the width nibble says
inline constexpr uint8_t kOperandFlagSigned = 0x20;
inline constexpr uint8_t kOperandFlagFloat = 0x04;  // bit 2 of the width nibble

// Scripts with more instructions keep the rest undecoded (run from their
// bytes), which bounds the records' memory at about 40 MB.
inline constexpr uint32_t kMaxDecodedInstructions = 1u << 20;
// A record's jump when its target has no record of its own: the machine goes
// by the target address instead.
inline constexpr uint32_t kDecodedNoRecord = 0xFFFFFFFFu;

// X(kind): the handlers of the dispatch loop, one per kind.
//   Generic      the instruction runs from its bytes
//   End          the end opcode
//   PastEnd      after the last instruction, at the end of the code
//   Undecoded    after the last record, where decoding stopped early
//   Push         push *a (an immediate, or a data-area word)
//   Local        push arg_base + *a
//   Jump, Branch jump to `jump`; Branch pops a condition and jumps when (it != 0) == when
//   <op>         integer operation on *a (and *b) pushing its result; U/S: unsigned/signed
//   <cmp>Branch  the comparison fused with the branch on it
//   <op>Set      assignment to the word at a, of *b; ...Discard: fused with the end of statement
// clang-format off
#define QN_DECODED_KINDS(X)                                                                              \
  X(Generic) X(End) X(PastEnd) X(Undecoded) X(Nop) X(EndStatement) X(Push) X(Local) X(Jump) X(Branch)    \
  X(Add) X(Sub) X(Mul) X(DivU) X(DivS) X(ModU) X(ModS) X(And) X(Or) X(Xor) X(Shl) X(Shr) X(LogicalAnd)  \
  X(LogicalOr) X(Not) X(LogicalNot) X(Neg)                                                               \
  X(GtU) X(GtS) X(LtU) X(LtS) X(GeU) X(GeS) X(LeU) X(LeS) X(Eq) X(Ne)                                    \
  X(GtUBranch) X(GtSBranch) X(LtUBranch) X(LtSBranch) X(GeUBranch) X(GeSBranch) X(LeUBranch)             \
  X(LeSBranch) X(EqBranch) X(NeBranch)                                                                   \
  X(Set) X(AddSet) X(SubSet) X(MulSet) X(AndSet) X(OrSet) X(XorSet) X(ShlSet) X(ShrUSet) X(ShrSSet)      \
  X(DivUSet) X(DivSSet) X(ModUSet) X(ModSSet) X(PreInc) X(PreDec) X(PostInc) X(PostDec)                  \
  X(SetDiscard) X(AddSetDiscard) X(SubSetDiscard) X(MulSetDiscard) X(AndSetDiscard) X(OrSetDiscard)      \
  X(XorSetDiscard) X(ShlSetDiscard) X(ShrUSetDiscard) X(ShrSSetDiscard) X(DivUSetDiscard)                \
  X(DivSSetDiscard) X(ModUSetDiscard) X(ModSSetDiscard) X(PreIncDiscard) X(PreDecDiscard)                \
  X(PostIncDiscard) X(PostDecDiscard)
// clang-format on

enum DecodedKind : uint8_t {
#define QN_DECODED_ENUMERATOR(name) kDecoded##name,
  QN_DECODED_KINDS(QN_DECODED_ENUMERATOR)
#undef QN_DECODED_ENUMERATOR
      kDecodedKindCount
};

// One decoded instruction. a and b point at the operands' words: a variable
// in the data area, or imm_a / imm_b of the record itself for immediates, so
// the loop reads every operand the same way. For an assignment a is the
// variable written. The records never move once decoded, and the data area
// lives as long as they do.
struct DecodedOp {
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
  uint32_t imm_a = 0;  // the operands' words as they stand in the code
  uint32_t imm_b = 0;
  uint32_t jump = kDecodedNoRecord;  // record index of a branch's target
  uint32_t jump_pc = 0;              // the branch target's code address
  uint32_t pc = 0;                   // the instruction's own code address
  uint8_t kind = kDecodedGeneric;
  uint8_t when = 0;  // a branch jumps when (condition != 0) == when
};

struct DecodedScript {
  // One record per decoded instruction and one more after the last: PastEnd
  // when decoding reached the end of the code, else Undecoded.
  std::vector<DecodedOp> ops;
  // The code address of each record, rising.
  std::vector<uint32_t> pcs;

  void Clear();
  // The record starting at pc, or kDecodedNoRecord.
  uint32_t Find(uint32_t pc) const;
};

// Decodes code[0, code_length) against a data area of data_size bytes at
// data (whose words the records point into).
void DecodeScript(const uint8_t* code, uint32_t code_length, uint8_t* data, uint32_t data_size, DecodedScript* out);

}  // namespace qn
