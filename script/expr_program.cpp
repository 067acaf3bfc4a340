/*
 * Turns an expression tree into postfix steps in one recursive walk. Value picks by a node's class
 * and Operator by its code, and both return to Value for operands, so an operand's steps come
 * before the step that consumes them. Emit appends to the program and tracks the stack depth as it
 * goes. A call of Value adds exactly one value to the stack, with constant 0 standing in for a
 * missing or unsupported node, and the depth count relies on this.
 */
#include "script/expr_program.h"

#include <algorithm>

#include "script/expr_engine.h"
#include "script/expr_lexer.h"

namespace qn {
namespace {

class TreeCompiler {
 public:
  TreeCompiler(const qnExprToken* tokens, const bool* from_at, ExprProgram* out)
      : tokens_(tokens), from_at_(from_at), out_(out) {}

  // Leaves the node's value on the stack.
  void Value(const qnExprToken* node) {
    if (node == nullptr) return Emit(ExprStep::kConstant, 0, 1);
    switch (node->token_class) {
      case kLexConstant:
        // Tested before the constant is folded: a value that came from "@" has to be read when the
        // program runs, not fixed here.
        if (FromAt(node)) return Emit(ExprStep::kCurrentValue, 0, 1);
        // A character constant also carries kLexInteger and keeps its value; float and string
        // constants become 0.
        return Emit(ExprStep::kConstant, node->code == kLexInteger ? node->value : 0, 1);
      case kLexName:
        if (node->right != nullptr) {
          Value(node->right);
          return Emit(ExprStep::kObject, Name(node->text), 0);
        }
        // A name without an index means index 0; the push is needed because kObject pops an index
        // in either case.
        Emit(ExprStep::kConstant, 0, 1);
        return Emit(ExprStep::kObject, Name(node->text), 0);
      case kLexOperator:
        if (IsVariable(node)) {
          if (node->right == nullptr) return Emit(ExprStep::kConstant, 0, 1);
          // A literal index is folded into the step: a marker over 5 gives kVariableAt 5 instead
          // of kConstant 5 and kVariable. A computed index takes the two-step way below.
          if (const qnExprToken* index = ConstantIndex(node->right)) {
            return Emit(ExprStep::kVariableAt, index->value, 1);
          }
          Value(node->right);
          return Emit(ExprStep::kVariable, 0, 0);
        }
        return Operator(node);
      default: return Emit(ExprStep::kConstant, 0, 1);
    }
  }

 private:
  static bool IsVariable(const qnExprToken* node) {
    return node->token_class == kLexOperator && (node->code == kLexHash || node->code == kLexDollar);
  }

  bool FromAt(const qnExprToken* node) const {
    // The node's place in the token buffer is also its place in from_at_, so nodes must point into
    // that buffer.
    const ptrdiff_t i = node - tokens_;
    return i >= 0 && i < kExprMaxTokens && from_at_[i];
  }

  // An integer constant written in the text (not "@"), or null.
  const qnExprToken* ConstantIndex(const qnExprToken* node) const {
    return node->token_class == kLexConstant && node->code == kLexInteger && !FromAt(node) ? node : nullptr;
  }

  // Copies the text, so the program does not depend on the token buffer later. A name used twice
  // gets two entries, since nothing looks for an earlier one.
  int32_t Name(const char* text) {
    out_->names.emplace_back(text);
    return static_cast<int32_t>(out_->names.size() - 1);
  }

  // pushes is the change in depth left after any Popped call. For a + b with two variables the
  // depth goes 1, 2, then Popped(1) and the operator's 0 bring it back to 1, while max_depth keeps
  // the 2.
  void Emit(ExprStep step, int32_t arg, int32_t pushes, bool immediate = false) {
    out_->steps.push_back({step, immediate, arg});
    depth_ += pushes;
    out_->max_depth = std::max(out_->max_depth, depth_);
  }
  void Popped(int32_t n) { depth_ -= n; }

  // An assignment target or a ++/-- operand: the index of a variable on the
  // stack and true, or the operand's value on the stack (evaluated for its
  // effects) and false.
  bool Target(const qnExprToken* node) {
    // Emits only the index, not the variable's value, because kAssign and kStep need to know where
    // to write. A marker without an index is no target and goes on as the value 0.
    if (node != nullptr && IsVariable(node) && node->right != nullptr) {
      Value(node->right);
      return true;
    }
    Value(node);
    return false;
  }

  void Operator(const qnExprToken* node) {
    const int32_t code = node->code;
    switch (code) {
      case kLexIncrement:
      case kLexDecrement:
      case kLexPostIncrement:
      case kLexPostDecrement: {
        const bool postfix = code == kLexPostIncrement || code == kLexPostDecrement;
        // The operand of a postfix operator hangs on the left of its node, that of a prefix
        // operator on the right.
        const qnExprToken* operand = postfix ? node->left : node->right;
        if (operand == nullptr) return Emit(ExprStep::kConstant, 0, 1);
        if (Target(operand)) return Emit(ExprStep::kStep, code, 0);
        // With no variable to change, the operand still runs for its effects; its value is then
        // dropped and the result is 0.
        Popped(1);
        Emit(ExprStep::kDrop, 1, 0);
        return Emit(ExprStep::kConstant, 0, 1);
      }
      case kLexNot:
      case kLexComplement:
      case kLexUnaryMinus:
      case kLexUnaryPlus:
        if (node->right == nullptr) return Emit(ExprStep::kConstant, 0, 1);
        Value(node->right);
        // Unary plus adds no step, so the operand's value is the result.
        if (code == kLexNot) Emit(ExprStep::kNot, 0, 0);
        if (code == kLexComplement) Emit(ExprStep::kComplement, 0, 0);
        if (code == kLexUnaryMinus) Emit(ExprStep::kNegate, 0, 0);
        return;
      case kLexAssign:
      case kLexMultiplyAssign:
      case kLexDivideAssign:
      case kLexRemainderAssign:
      case kLexAddAssign:
      case kLexSubtractAssign:
      case kLexShiftLeftAssign:
      case kLexShiftRightAssign:
      case kLexAndAssign:
      case kLexXorAssign:
      case kLexOrAssign: {
        if (node->left == nullptr || node->right == nullptr) return Emit(ExprStep::kConstant, 0, 1);
        // The target goes first, so kAssign finds the value on top and the index beneath it.
        // Assigning 2 to variable 1 gives kConstant 1, kConstant 2, kAssign.
        const bool variable = Target(node->left);
        Value(node->right);
        Popped(2);
        if (variable) return Emit(ExprStep::kAssign, code, 1);
        Emit(ExprStep::kDrop, 2, 0);
        return Emit(ExprStep::kConstant, 0, 1);
      }
      default: break;
    }
    const ExprStep step = BinaryStep(code);
    // Here the children are not walked at all, so an assignment below a comma, for instance,
    // leaves no steps and never runs.
    if (step == ExprStep::kConstant || node->left == nullptr || node->right == nullptr) {
      return Emit(ExprStep::kConstant, 0, 1);  // comma, ?, :, ., ->, ..., ;, braces and the rest
    }
    Value(node->left);
    // A literal right operand travels inside the step: 7 - 2 becomes kConstant 7 and kSubtract
    // with immediate 2, needing a stack of one value instead of two.
    if (const qnExprToken* constant = ConstantIndex(node->right)) return Emit(step, constant->value, 0, true);
    Value(node->right);
    Popped(1);
    Emit(step, 0, 0);
  }

  // The step of a binary operator; kConstant for other codes.
  static ExprStep BinaryStep(int32_t code) {
    switch (code) {
      case kLexMultiply: return ExprStep::kMultiply;
      case kLexDivide: return ExprStep::kDivide;
      case kLexRemainder: return ExprStep::kRemainder;
      case kLexPlus: return ExprStep::kAdd;
      case kLexMinus: return ExprStep::kSubtract;
      case kLexShiftLeft: return ExprStep::kShiftLeft;
      case kLexShiftRight: return ExprStep::kShiftRight;
      case kLexBitAnd: return ExprStep::kBitAnd;
      case kLexXor: return ExprStep::kXor;
      case kLexBitOr: return ExprStep::kBitOr;
      case kLexLess: return ExprStep::kLess;
      case kLexLessEqual: return ExprStep::kLessEqual;
      case kLexGreater: return ExprStep::kGreater;
      case kLexGreaterEqual: return ExprStep::kGreaterEqual;
      case kLexEqual: return ExprStep::kEqual;
      case kLexNotEqual: return ExprStep::kNotEqual;
      // There are no jumps among the steps, so the right operand of && and || is evaluated
      // whatever the left one gives.
      case kLexLogicalAnd: return ExprStep::kLogicalAnd;
      case kLexLogicalOr: return ExprStep::kLogicalOr;
      default: return ExprStep::kConstant;
    }
  }

  const qnExprToken* tokens_;
  const bool* from_at_;
  ExprProgram* out_;
  int32_t depth_ = 0;
};

}  // namespace

// Both arrays are read only during the call, and from_at must have kExprMaxTokens entries.
// Whatever out held before is discarded.
void CompileExprTree(const qnExprToken* root, const qnExprToken* tokens, const bool* from_at, ExprProgram* out) {
  *out = ExprProgram{};
  TreeCompiler(tokens, from_at, out).Value(root);
}

}  // namespace qn
