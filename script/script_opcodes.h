// The instruction set of the byte-code machine, written once: each opcode's
// number, its name in the machine (kOp<Name>), its mnemonic in the text form
// of the assembler, and the kinds of its operands. Every operand takes five
// bytes of code: a flag byte and a little-endian int32. Numbers 63, 64 and
// everything above 68 have no meaning: the machine stops a script that
// reaches one.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace qn {

// How the machine reads an operand.
enum class ScriptOperand : uint8_t {
  kNone,
  kValue,   // immediate, variable or popped, as its flag says; variables are read
  kTarget,  // the address of a variable the instruction reads or writes itself
  kWord,    // the word as it stands (or popped); read as an address only where the instruction says
};

// X(number, Name, "mnemonic", operand kinds...)
// clang-format off
#define QN_SCRIPT_OPCODES(X)                                     \
  X(0, Nop, "nop")                                               \
  X(1, Add, "add", kValue, kValue)                               \
  X(2, Sub, "sub", kValue, kValue)                               \
  X(3, Mul, "mul", kValue, kValue)                               \
  X(4, Div, "div", kValue, kValue)                               \
  X(5, Mod, "mod", kValue, kValue)                               \
  X(6, And, "and", kValue, kValue)                               \
  X(7, Or, "or", kValue, kValue)                                 \
  X(8, Not, "not", kValue)                                       \
  X(9, Xor, "xor", kValue, kValue)                               \
  X(10, Shl, "shl", kValue, kValue)                              \
  X(11, Shr, "shr", kValue, kValue)                              \
  X(12, LogicalNot, "lnot", kValue)                              \
  X(13, LogicalAnd, "land", kValue, kValue)                      \
  X(14, LogicalOr, "lor", kValue, kValue)                        \
  X(15, Greater, "gt", kValue, kValue)                           \
  X(16, Less, "lt", kValue, kValue)                              \
  X(17, GreaterEqual, "ge", kValue, kValue)                      \
  X(18, LessEqual, "le", kValue, kValue)                         \
  X(19, Equal, "eq", kValue, kValue)                             \
  X(20, NotEqual, "ne", kValue, kValue)                          \
  X(21, Set, "set", kTarget, kValue)                             \
  X(22, PreInc, "preinc", kTarget)                               \
  X(23, PreDec, "predec", kTarget)                               \
  X(24, PostInc, "postinc", kTarget)                             \
  X(25, PostDec, "postdec", kTarget)                             \
  X(26, Neg, "neg", kValue)                                      \
  X(27, ModSet, "modset", kTarget, kValue)                       \
  X(28, AndSet, "andset", kTarget, kValue)                       \
  X(29, MulSet, "mulset", kTarget, kValue)                       \
  X(30, AddSet, "addset", kTarget, kValue)                       \
  X(31, SubSet, "subset", kTarget, kValue)                       \
  X(32, DivSet, "divset", kTarget, kValue)                       \
  X(33, ShlSet, "shlset", kTarget, kValue)                       \
  X(34, ShrSet, "shrset", kTarget, kValue)                       \
  X(35, XorSet, "xorset", kTarget, kValue)                       \
  X(36, OrSet, "orset", kTarget, kValue)                         \
  X(37, Push, "push", kWord)                                     \
  X(38, PopTo, "popto", kTarget)                                 \
  X(39, JumpIfZero, "jz", kValue)                                \
  X(40, JumpIfNotZero, "jnz", kValue)                            \
  X(41, Jump, "jmp", kValue)                                     \
  X(42, Call, "call", kValue, kValue)                            \
  X(43, Native, "native", kValue, kValue)                        \
  X(44, Return, "ret", kValue, kValue)                           \
  X(45, Drop, "drop")                                            \
  X(46, PushRaw, "pushraw", kWord)                               \
  X(47, Load, "load", kWord)                                     \
  X(48, Copy, "copy", kTarget, kValue)                           \
  X(49, Enter, "enter", kValue)                                  \
  X(50, Leave, "leave", kValue)                                  \
  X(51, Switch, "switch")                                        \
  X(52, Case, "case", kValue, kValue)                            \
  X(53, CaseRange, "caserange", kValue, kValue, kValue)          \
  X(54, UnsignedToFloat, "utof", kValue)                         \
  X(55, SignedToFloat, "itof", kValue)                           \
  X(56, FloatToInt, "ftoi", kValue)                              \
  X(57, FloatToUnsigned, "ftou", kValue)                         \
  X(58, Dup, "dup")                                              \
  X(59, End, "end")                                              \
  X(60, EndStatement, "eos")                                     \
  X(61, Local, "local", kValue)                                  \
  X(62, Offset, "offset", kWord, kValue)                         \
  X(65, Line, "line", kValue, kValue)                            \
  X(66, Scope, "scope", kValue)                                  \
  X(67, Symbol, "symbol", kValue, kValue)                        \
  X(68, EndScope, "endscope", kValue)
// clang-format on

enum ScriptOpcode : uint8_t {
#define QN_OPCODE_ENUMERATOR(number, name, ...) kOp##name = number,
  QN_SCRIPT_OPCODES(QN_OPCODE_ENUMERATOR)
#undef QN_OPCODE_ENUMERATOR
};

// One row of the table.
struct ScriptOpcodeInfo {
  uint8_t number;
  const char* name;      // as in kOp<Name>
  const char* mnemonic;  // of the assembler's text form
  ScriptOperand operands[3];

  constexpr int operand_count() const {
    int n = 0;
    while (n < 3 && operands[n] != ScriptOperand::kNone) ++n;
    return n;
  }
};

namespace script_opcode_rows {
using enum ScriptOperand;
inline constexpr ScriptOpcodeInfo kRows[] = {
#define QN_OPCODE_ROW(number, name, mnemonic, ...) {number, #name, mnemonic, {__VA_ARGS__}},
    QN_SCRIPT_OPCODES(QN_OPCODE_ROW)
#undef QN_OPCODE_ROW
};
}  // namespace script_opcode_rows

// Every opcode with a meaning, in number order.
inline constexpr auto& kScriptOpcodes = script_opcode_rows::kRows;

// Opcodes below this have a slot in the machine's dispatch table; the ones
// without a row there stop the script as the ones above do.
inline constexpr uint32_t kScriptOpcodeSlots = kScriptOpcodes[std::size(kScriptOpcodes) - 1].number + 1u;

// The row of an opcode, or null for one without a meaning.
const ScriptOpcodeInfo* FindScriptOpcode(uint8_t number);
// The row of a mnemonic, or null.
const ScriptOpcodeInfo* FindScriptMnemonic(std::string_view mnemonic);

}  // namespace qn
