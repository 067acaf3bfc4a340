// The compact form of an expression: the tree the expression engine builds
// from a text, flattened once into postfix steps over a stack of values, so
// evaluating the same text again reads no text at all. Every step does what
// evaluating its tree node does, in the same order (qnExprContext runs them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct qnExprToken;

namespace qn {

enum class ExprStep : uint8_t {
  kConstant,      // push arg
  kCurrentValue,  // push the value set with set_current_value ("@")
  kVariable,      // pop an index, push that variable
  kVariableAt,    // push the variable at index arg
  kObject,        // pop an index, push the object of (names[arg], index)
  kDrop,          // pop arg values
  kAssign,        // pop the value, pop the index; assign with the operator of lex code arg; push the result
  kStep,          // pop the index; ++/-- of lex code arg; push the result
  kNot,           // logical not
  kComplement,
  kNegate,
  // Binary operators: pop b (or take arg when `immediate`), pop a, push a op b.
  kMultiply,
  kDivide,
  kRemainder,
  kAdd,
  kSubtract,
  kShiftLeft,
  kShiftRight,
  kBitAnd,
  kXor,
  kBitOr,
  kLess,
  kLessEqual,
  kGreater,
  kGreaterEqual,
  kEqual,
  kNotEqual,
  kLogicalAnd,
  kLogicalOr,
};

struct ExprInstruction {
  ExprStep step;
  bool immediate;  // binary operators: the right operand is arg
  int32_t arg;
};

struct ExprProgram {
  std::vector<ExprInstruction> steps;
  std::vector<std::string> names;  // object names the steps look up
  int32_t max_depth = 0;           // the deepest the value stack gets
};

// Flattens the tree at root (null: the expression is 0). from_at[i] marks
// the records of tokens (the buffer the tree links) that stand for "@".
void CompileExprTree(const qnExprToken* root, const qnExprToken* tokens, const bool* from_at, ExprProgram* out);

}  // namespace qn
