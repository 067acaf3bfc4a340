/*
 * Evaluates integer expressions over a variable array and scoped tables of named objects. A text
 * passes through the lexer into tokens_, signs and step operators get their unary or postfix form,
 * BuildTree links the records into a tree, and the tree is compiled into steps that Run executes
 * on a value stack and Evaluate caches by text. EvaluateNode and its helpers walk the same tree
 * directly, so a change to an operator's meaning belongs in both paths. Tokenizing, resolving and
 * tree building share tokens_ and must run in that order; a tree is good until the next text is
 * tokenized.
 */
#include "script/expr_engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/system_config.h"
#include "core/util_text.h"
#include "platform/os/console_note.h"
#include "platform/ui/message_box.h"

namespace qn {
namespace {

// BuildTree pushes a token when its incoming value is above the in_stack value of the operator on
// top, and otherwise pops that operator first. An in_stack above incoming therefore groups to the
// left: "-" with 25 and 24 makes 1-2-3 into (1-2)-3. The reverse groups to the right, as "=" with
// 4 and 5 does.
struct Precedence {
  int8_t in_stack;
  int8_t incoming;
};

// Operator precedences by token code (codes not listed: 0 and 0). "~" stays
// 0 on the stack, so it takes everything after it up to a closing bracket.
constexpr auto kPrecedence = [] {
  struct Row {
    int code;
    int8_t in_stack, incoming;
  };
  constexpr Row rows[] = {
      {1, 30, 31},   {2, 30, 31},   {128, 28, 29}, {129, 19, 18}, {130, 27, 26}, {131, 17, 16}, {132, 11, 10},
      {133, 0, 33},  {134, 32, 0},  {135, 27, 26}, {136, 25, 24}, {137, 29, 28}, {138, 28, 29}, {140, 25, 24},
      {141, 29, 28}, {142, 28, 29}, {146, 27, 26}, {148, 1, 0},   {149, 21, 20}, {150, 23, 22}, {151, 21, 20},
      {152, 4, 5},   {153, 4, 5},   {154, 4, 5},   {155, 4, 5},   {156, 4, 5},   {157, 4, 5},   {158, 4, 5},
      {159, 4, 5},   {160, 19, 18}, {161, 4, 5},   {162, 4, 5},   {163, 4, 5},   {164, 21, 20}, {165, 21, 20},
      {166, 23, 22}, {168, 0, 33},  {169, 32, 0},  {170, 15, 14}, {172, 13, 12}, {173, 9, 8},   {175, 0, 29},
      {176, 28, 29}, {177, 28, 29}, {190, -1, 0},  {16, 0, 1},
  };
  std::array<Precedence, 256> table{};
  // The table is built at compile time, so a row whose code is 256 or more fails to compile.
  for (const Row& row : rows) table[static_cast<size_t>(row.code)] = {row.in_stack, row.incoming};
  return table;
}();

// The range test must come before the cast, which would turn a negative code into a huge index.
Precedence PrecedenceOf(int32_t code) {
  return (code >= 0 && code < 256) ? kPrecedence[static_cast<size_t>(code)] : Precedence{0, 0};
}

// Brackets and separators fall to the default as well; a matched pair of brackets leaves
// BuildTree's stack without its arity being read.
int32_t ArityOf(int32_t code) {
  switch (code) {
    case kLexHash:
    case kLexDollar:
    case kLexNot:
    case kLexIncrement:
    case kLexDecrement:
    case kLexComplement:
    case kLexUnaryPlus:
    case kLexUnaryMinus: return 2;
    case kLexPostIncrement:
    case kLexPostDecrement: return 1;
    case kLexOpenBrace:
    case kLexCloseBrace: return 0;
    default: return 3;
  }
}

// 32-bit two's-complement arithmetic without undefined behaviour.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
// 2147483647 + 1 comes out as -2147483648.
int32_t Add(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Mul(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// Truncates toward zero: -7 / 2 is -3, and Rem gives -1 for the same pair.
int32_t Div(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return Sub(0, a);  // INT_MIN / -1 wraps to INT_MIN
  return a / b;
}
// Every value has remainder 0 by -1, and answering that here avoids INT_MIN % -1, which is
// undefined in C++.
int32_t Rem(int32_t a, int32_t b) { return (b == 0 || b == -1) ? 0 : a % b; }
// Just the low five bits of the count are used, since a shift by 32 or more or by a negative count
// is undefined: 1 << 33 gives 2, and a count of -1 shifts by 31.
int32_t Shl(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) << (b & 31)); }
// The sign is kept: -8 >> 1 is -4.
int32_t Shr(int32_t a, int32_t b) { return a >> (b & 31); }

// The value a compound assignment stores; returns false for other codes.
bool Combine(int32_t code, int32_t old_value, int32_t operand, int32_t* out) {
  switch (code) {
    case kLexAssign: *out = operand; return true;
    case kLexMultiplyAssign: *out = Mul(old_value, operand); return true;
    case kLexDivideAssign: *out = Div(old_value, operand); return true;
    case kLexRemainderAssign: *out = Rem(old_value, operand); return true;
    case kLexAddAssign: *out = Add(old_value, operand); return true;
    case kLexSubtractAssign: *out = Sub(old_value, operand); return true;
    case kLexShiftLeftAssign: *out = Shl(old_value, operand); return true;
    case kLexShiftRightAssign: *out = Shr(old_value, operand); return true;
    case kLexAndAssign: *out = old_value & operand; return true;
    case kLexXorAssign: *out = old_value ^ operand; return true;
    case kLexOrAssign: *out = old_value | operand; return true;
    default: return false;
  }
}

// The capacity must be at least 1, because capacity - 1 is unsigned and would wrap for 0. The
// result is terminated even when cut: a 40-byte name put into 32 bytes keeps its first 31.
void CopyCut(char* destination, size_t capacity, const char* source) {
  size_t n = std::strlen(source);
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(destination, source, n);
  destination[n] = '\0';
}

// Null stands for DefaultExprWatch, a choice Assign makes at each call. The one handler serves
// every context.
std::atomic<ExprWatchHandler> g_watch_handler{nullptr};

}  // namespace

void DefaultExprWatch(int32_t index) {
  // "変数更新 : %d" in CP932.
  char text[64];
  // The space after \x56 ends that hex escape; a hex digit placed directly behind it would be read
  // as part of the escape.
  std::snprintf(text, sizeof(text), "\x95\xcf\x90\x94\x8d\x58\x90\x56 : %d", index);
  // A modal box on the game thread at every assignment would stall the game:
  // it is an authors' tool, shown in debug mode only.
  if (g_settings != nullptr && g_settings->debug_mode != 0) {
    pf::MessageBox(0, text, "update", pf::MB_OK);
  } else {
    pf::ConsoleNote("variable %d updated", index);
  }
}

void SetExprWatchHandler(ExprWatchHandler handler) { g_watch_handler.store(handler); }

}  // namespace qn

using namespace qn;

// A negative count makes an empty context. variables_ has to stay declared before backup_, which
// takes its size from it during initialization.
qnExprContext::qnExprContext(int32_t variable_count)
    : variables_(static_cast<size_t>(std::max(variable_count, 0)), 0),
      backup_(variables_.size(), 0),
      count_(std::max(variable_count, 0)),
      tokens_(new qnExprToken[kExprMaxTokens]()) {
  // The two records frame each parse: BuildTree knows start_ by its address and never pops it, and
  // end_ comes in last to force the waiting operators off the stack.
  start_.token_class = end_.token_class = kLexOperator;
  start_.code = end_.code = kLexEnd;
}

// Names that CompareText reports as equal share one entry when their indexes match.
bool qnExprContext::ObjectKeyLess::operator()(const ObjectKey& a, const ObjectKey& b) const {
  const int order = CompareText(a.name, b.name);
  if (order != 0) return order < 0;
  return a.index < b.index;
}

// A null name becomes the empty name. Names alike in their first 31 bytes make the same key, so
// setting the second replaces the object of the first.
qnExprContext::ObjectKey qnExprContext::MakeKey(const char* name, int32_t index) {
  ObjectKey key{};
  CopyCut(key.name, sizeof(key.name), name != nullptr ? name : "");
  key.index = index;
  return key;
}

// The lookup uses a view of the text, so a hit builds no string. A miss compiles first and then
// decides whether the program is kept.
int32_t qnExprContext::Evaluate(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  const std::string_view key(text);
  if (auto it = programs_.find(key); it != programs_.end()) return Run(it->second);
  ExprProgram program;
  Compile(text, &program);
  // A text of 1024 bytes is still kept; one of 1025 runs from the local program and is compiled
  // again on the next call.
  if (key.size() > kExprCachedTextSize) return Run(program);
  if (programs_.size() >= kExprCachedPrograms) {
    // An outer Run may be in the middle of any cached program, and erasing that entry would
    // destroy the steps it is reading. The nested text runs uncached instead.
    if (running_ > 0) return Run(program);
    // Drops whichever entry the hash table lists first, regardless of how recently it was used.
    programs_.erase(programs_.begin());
  }
  // Inserting may rehash the table, but references to unordered_map elements stay valid, so an
  // outer Run keeps its program.
  auto entry = programs_.emplace(std::string(key), std::move(program)).first;
  return Run(entry->second);
}

void qnExprContext::Compile(const char* text, ExprProgram* out) {
  lexer_.SetSource(text);
  // Tokenizing stores "@" as a plain integer with the value of this moment. The marks let
  // CompileExprTree tell it from a written number, which matters because a cached program is used
  // again after current_value_ has changed.
  bool from_at[kExprMaxTokens] = {};
  int count = 0;
  qnExprToken* root = nullptr;
  if (TokenizeMarked(&count, from_at) != 0) {
    ResolveOperatorForms(count);
    root = BuildTree(count);
  }
  CompileExprTree(root, tokens_.get(), from_at, out);
}

// The value stack is local, so a watch handler that evaluates another expression in the middle of
// a run gets a stack of its own.
int32_t qnExprContext::Run(const ExprProgram& program) {
  // Every tree node leaves one value, so the stack never holds more than
  // the tree has nodes.
  constexpr int32_t kCapacity = kExprMaxTokens + 2;
  // Must be tested before the loop, as the steps do not check the stack bounds themselves.
  if (program.max_depth > kCapacity) return 0;
  int32_t stack[kCapacity];
  int32_t* top = stack;  // one past the top value
  // Evaluate reads this count before it evicts. A return added between here and the decrement
  // would leave it raised and keep a full cache from replacing entries.
  ++running_;
  for (const ExprInstruction& s : program.steps) {
    switch (s.step) {
      case ExprStep::kConstant: *top++ = s.arg; break;
      case ExprStep::kCurrentValue: *top++ = current_value_; break;
      // The index on top is replaced by the variable's value, so two such steps resolve ##3: first
      // variable 3 is read, then the variable whose index it holds.
      case ExprStep::kVariable: top[-1] = GetVariable(top[-1]); break;
      case ExprStep::kVariableAt: *top++ = GetVariable(s.arg); break;
      // The top value is the i of name[i] and gives way to the object; s.arg picks the name.
      case ExprStep::kObject: top[-1] = FindObject(program.names[static_cast<size_t>(s.arg)].c_str(), top[-1]); break;
      case ExprStep::kDrop: top -= s.arg; break;
      case ExprStep::kAssign: {
        // The target index lies below the operand. With #5 at 10, "#5 += 2" finds 5 and 2 here,
        // stores 12 and leaves 12 as the value of the expression.
        const int32_t operand = *--top;
        const int32_t index = top[-1];
        int32_t stored = 0;
        Combine(s.arg, GetVariable(index), operand, &stored);
        top[-1] = Assign(index, stored);
        break;
      }
      case ExprStep::kStep: {
        const int32_t index = top[-1];
        const int32_t old_value = GetVariable(index);
        const bool up = s.arg == kLexIncrement || s.arg == kLexPostIncrement;
        const int32_t new_value = Assign(index, up ? Add(old_value, 1) : Sub(old_value, 1));
        // With the variable at 7, postfix "++" stores 8 and leaves 7, while prefix "++" stores and
        // leaves 8.
        top[-1] = (s.arg == kLexPostIncrement || s.arg == kLexPostDecrement) ? old_value : new_value;
        break;
      }
      case ExprStep::kNot: top[-1] = top[-1] == 0 ? 1 : 0; break;
      case ExprStep::kComplement: top[-1] = ~top[-1]; break;
      case ExprStep::kNegate: top[-1] = Sub(0, top[-1]); break;
// The right operand comes from the step itself when immediate is set, else off the stack, and it
// must be taken first because it lies above the left one. For 10 - 3 the stack goes from 10, 3 to
// 7.
#define QN_EXPR_BINARY(name, expr)                  \
  case ExprStep::name: {                            \
    const int32_t b = s.immediate ? s.arg : *--top; \
    const int32_t a = top[-1];                      \
    top[-1] = (expr);                               \
    break;                                          \
  }
        QN_EXPR_BINARY(kMultiply, Mul(a, b))
        QN_EXPR_BINARY(kDivide, Div(a, b))
        QN_EXPR_BINARY(kRemainder, Rem(a, b))
        QN_EXPR_BINARY(kAdd, Add(a, b))
        QN_EXPR_BINARY(kSubtract, Sub(a, b))
        QN_EXPR_BINARY(kShiftLeft, Shl(a, b))
        QN_EXPR_BINARY(kShiftRight, Shr(a, b))
        QN_EXPR_BINARY(kBitAnd, a & b)
        QN_EXPR_BINARY(kXor, a ^ b)
        QN_EXPR_BINARY(kBitOr, a | b)
        QN_EXPR_BINARY(kLess, a < b)
        QN_EXPR_BINARY(kLessEqual, a <= b)
        QN_EXPR_BINARY(kGreater, a > b)
        QN_EXPR_BINARY(kGreaterEqual, a >= b)
        QN_EXPR_BINARY(kEqual, a == b)
        QN_EXPR_BINARY(kNotEqual, a != b)
        QN_EXPR_BINARY(kLogicalAnd, (a != 0 && b != 0) ? 1 : 0)
        QN_EXPR_BINARY(kLogicalOr, (a != 0 || b != 0) ? 1 : 0)
#undef QN_EXPR_BINARY
    }
  }
  --running_;
  // A program without steps leaves the stack empty and gives 0.
  return top > stack ? top[-1] : 0;
}

int qnExprContext::Tokenize(int* count) { return TokenizeMarked(count, nullptr); }

// Returns 1 once any token was read, even a blank, so a text of blanks gives 1 with a count of 0.
// Reading stops after kExprMaxTokens records, and the text behind them is ignored.
int qnExprContext::TokenizeMarked(int* count, bool* from_at) {
  int n = 0;
  qnLexToken token;
  bool any = false;
  while (n < kExprMaxTokens && lexer_.NextToken(&token) != 0) {
    any = true;
    // Blanks and line breaks take no record, so ResolveOperatorForms finds the real neighbour in
    // the record just before.
    if (token.code == kLexBlankCode || token.code == kLexLineBreak) continue;
    qnExprToken& record = tokens_[static_cast<size_t>(n++)];
    // Clears the arity and links left from the previous text.
    record = qnExprToken{};
    if (token.code == kLexAtCode) {
      if (from_at != nullptr) from_at[n - 1] = true;
      record.token_class = kLexConstant;
      record.code = kLexInteger;
      record.value = current_value_;
      std::snprintf(record.text, sizeof(record.text), "%d", current_value_);
    } else {
      record.token_class = token.token_class;
      record.code = token.code;
      record.value = token.value;
      CopyCut(record.text, sizeof(record.text), token.text);
    }
  }
  if (count != nullptr) *count = n;
  return any ? 1 : 0;
}

// Picks each form from the record before it: in "3 - -2" the first "-" follows a constant and
// stays binary, the second follows an operator and becomes unary. BuildTree relies on the codes
// and arities set here.
void qnExprContext::ResolveOperatorForms(int count) {
  const qnExprToken* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    qnExprToken& record = tokens_[static_cast<size_t>(i)];
    if (record.code == kLexHash || record.code == kLexDollar) record.token_class = kLexOperator;
    // A closing bracket has the operator class but ends an operand, so it needs its own test:
    // without it the minus in "(1)-2" would become unary.
    const bool after_bracket =
        previous != nullptr && (previous->code == kLexCloseParen || previous->code == kLexCloseBracket);
    if (record.code == kLexPlus || record.code == kLexMinus) {
      const bool after_operator =
          previous == nullptr || previous->token_class == kLexOperator || previous->token_class == kLexAt;
      if (after_operator && !after_bracket) record.code = record.code == kLexPlus ? kLexUnaryPlus : kLexUnaryMinus;
    } else if (record.code == kLexIncrement || record.code == kLexDecrement) {
      // Behind a name or a closing bracket, as in "#(5)++", the step is postfix; elsewhere it
      // keeps its prefix code.
      if (previous != nullptr && (previous->token_class == kLexName || after_bracket)) {
        record.code = record.code == kLexIncrement ? kLexPostIncrement : kLexPostDecrement;
      }
    }
    // Comes after the rewriting because the arity follows the final code: 3 for a binary "-", 2
    // for the unary one.
    if (record.token_class == kLexOperator) record.arity = ArityOf(record.code);
    previous = &record;
  }
}

// Operands and operators wait on two stacks. In 1+2*3 the "*" comes in with 26 against 25 for the
// "+" on top, so it is pushed and takes 2 and 3 first; "+" then gets 1 and that product.
qnExprToken* qnExprContext::BuildTree(int count) {
  // The caller supplies the count, and the fixed stacks below have room for no more records than
  // this.
  count = std::clamp(count, 0, kExprMaxTokens);
  // Both stacks hold at most every record plus the start and end records.
  qnExprToken* operators[kExprMaxTokens + 2];
  qnExprToken* operands[kExprMaxTokens + 2];
  int operator_top = 0;
  int operand_top = 0;
  operators[operator_top++] = &start_;
  // A missing operand becomes a null link, which the evaluating methods answer with 0.
  auto pop_operand = [&]() -> qnExprToken* { return operand_top > 0 ? operands[--operand_top] : nullptr; };

  for (int i = 0; i <= count; ++i) {
    qnExprToken* token = i < count ? &tokens_[static_cast<size_t>(i)] : &end_;
    token->left = token->right = nullptr;
    if (token->token_class == kLexName || token->token_class == kLexConstant) {
      operands[operand_top++] = token;
      continue;
    }
    if (token->token_class == kLexAt) {
      operators[operator_top++] = token;
      continue;
    }
    if (token->token_class != kLexOperator || token->code == 0) continue;
    // Each turn either settles the token and leaves the loop or pops one operator, so it ends at
    // start_ at the latest.
    for (;;) {
      qnExprToken* top = operators[operator_top - 1];
      if (top == &start_ || PrecedenceOf(top->code).in_stack < PrecedenceOf(token->code).incoming) {
        operators[operator_top++] = token;
        break;
      }
      // The incoming 0 of the closing bracket has popped the operators above the opening one by
      // now. Neither bracket enters the tree.
      if (top->code == kLexOpenParen && token->code == kLexCloseParen) {
        --operator_top;
        break;
      }
      // For name[2+1] the finished sum is hung on the right link of the name, where EvaluateNode
      // looks for the index. In a lone "name[]" the name itself is popped as the index and put
      // back, so it reads as a bare name.
      if (top->code == kLexOpenBracket && token->code == kLexCloseBracket) {
        --operator_top;
        qnExprToken* index = pop_operand();
        qnExprToken* base = pop_operand();
        if (base != nullptr) {
          base->right = index;
          operands[operand_top++] = base;
        } else if (index != nullptr) {
          operands[operand_top++] = index;
        }
        break;
      }
      --operator_top;
      switch (top->arity) {
        case 1: top->left = pop_operand(); break;
        case 2: top->right = pop_operand(); break;
        case 3:
          // The right operand was pushed last and must be popped first; the other order would turn
          // 5-3 into 3-5.
          top->right = pop_operand();
          top->left = pop_operand();
          break;
        default: break;
      }
      operands[operand_top++] = top;
    }
  }
  // The last operand is the root, so "1 2" evaluates to 2.
  return operand_top > 0 ? operands[operand_top - 1] : nullptr;
}

// An index out of range stores nothing, yet it still raises the flag and returns the value, so an
// assignment around this one receives it.
int32_t qnExprContext::Assign(int32_t index, int32_t value) {
  if (InRange(index)) variables_[static_cast<size_t>(index)] = value;
  changed_ = true;
  for (int32_t watched : kExprWatchedVariables) {
    if (index == watched) {
      // Loaded once, so the null test and the call see the same pointer even if the handler is
      // replaced in between. The store came before, so the handler can read the new value.
      ExprWatchHandler handler = g_watch_handler.load();
      (handler != nullptr ? handler : DefaultExprWatch)(index);
    }
  }
  return value;
}

// A null node, and a constant that is not an integer, such as a string or a float, gives 0.
int32_t qnExprContext::EvaluateNode(qnExprToken* node, qnExprResult* result) {
  qnExprResult scratch{};
  if (result == nullptr) result = &scratch;
  *result = {0, 0};
  if (node == nullptr) return 0;
  int32_t value = 0;
  switch (node->token_class) {
    case kLexConstant: value = node->code == kLexInteger ? node->value : 0; break;
    case kLexName: {
      int32_t index = 0;
      // A bare name counts as name[0].
      if (node->right != nullptr) index = EvaluateNode(node->right, nullptr);
      value = FindObject(node->text, index);
      break;
    }
    case kLexOperator:
      if (node->code == kLexHash || node->code == kLexDollar) {
        if (node->right == nullptr) break;
        const int32_t index = EvaluateNode(node->right, nullptr);
        *result = {1, index};
        // Returns early so that *result keeps the index instead of the value; this is how
        // assignments and steps learn where to store. The index is reported unchecked, as
        // GetVariable and Assign test the range.
        return GetVariable(index);
      }
      value = EvaluateBinary(node, result);
      break;
    default: break;
  }
  *result = {0, value};
  return value;
}

// The operand is evaluated once, so "#(#1 = 4)++" assigns variable 1 a single time. Applied to
// something other than a variable, the step stores nothing and gives 0.
int32_t qnExprContext::EvaluateStep(qnExprToken* node) {
  const bool postfix = node->code == kLexPostIncrement || node->code == kLexPostDecrement;
  qnExprToken* operand = postfix ? node->left : node->right;
  if (operand == nullptr) return 0;
  qnExprResult target{};
  const int32_t old_value = EvaluateNode(operand, &target);
  if (target.is_variable == 0) return 0;
  const bool up = node->code == kLexIncrement || node->code == kLexPostIncrement;
  const int32_t new_value = Assign(target.index_or_value, up ? Add(old_value, 1) : Sub(old_value, 1));
  return postfix ? old_value : new_value;
}

// The right side runs even when the left is no variable: "5 = (#1 = 2)" sets variable 1 to 2 and
// gives 0.
int32_t qnExprContext::EvaluateAssignment(qnExprToken* node) {
  if (node->left == nullptr || node->right == nullptr) return 0;
  qnExprResult target{};
  EvaluateNode(node->left, &target);
  const int32_t operand = EvaluateNode(node->right, nullptr);
  if (target.is_variable == 0) return 0;
  // Read after the right side ran: it may have changed the same variable.
  int32_t stored = 0;
  // With variable 1 at 2, "#1 += (#1 = 5)" adds 5 to 5 and stores 10.
  Combine(node->code, GetVariable(target.index_or_value), operand, &stored);
  return Assign(target.index_or_value, stored);
}

// The result parameter stays unused because no value computed here is a variable reference. In
// "(#1 = 2) = 3" the inner assignment therefore stores 2 and the outer one stores nothing.
int32_t qnExprContext::EvaluateBinary(qnExprToken* node, qnExprResult*) {
  const int32_t code = node->code;
  switch (code) {
    case kLexIncrement:
    case kLexDecrement:
    case kLexPostIncrement:
    case kLexPostDecrement: return EvaluateStep(node);
    case kLexNot:
    case kLexComplement:
    case kLexUnaryMinus:
    case kLexUnaryPlus: {
      if (node->right == nullptr) return 0;
      const int32_t v = EvaluateNode(node->right, nullptr);
      if (code == kLexNot) return v == 0 ? 1 : 0;
      if (code == kLexComplement) return ~v;
      if (code == kLexUnaryMinus) return Sub(0, v);
      return v;
    }
    default: break;
  }
  int32_t unused = 0;
  if (Combine(code, 0, 0, &unused)) return EvaluateAssignment(node);
  // Codes are filtered before either operand is evaluated, so in this walk assignments below a
  // comma do not run.
  switch (code) {
    case kLexMultiply:
    case kLexDivide:
    case kLexRemainder:
    case kLexPlus:
    case kLexMinus:
    case kLexShiftLeft:
    case kLexShiftRight:
    case kLexBitAnd:
    case kLexXor:
    case kLexBitOr:
    case kLexLess:
    case kLexLessEqual:
    case kLexGreater:
    case kLexGreaterEqual:
    case kLexEqual:
    case kLexNotEqual:
    case kLexLogicalAnd:
    case kLexLogicalOr: break;
    default: return 0;  // comma, ?, :, ., ->, ..., ;, braces and the rest
  }
  if (node->left == nullptr || node->right == nullptr) return 0;
  // Both sides run whatever the left one gives: "0 && (#1 = 5)" still sets variable 1.
  const int32_t a = EvaluateNode(node->left, nullptr);
  const int32_t b = EvaluateNode(node->right, nullptr);
  switch (code) {
    case kLexMultiply: return Mul(a, b);
    case kLexDivide: return Div(a, b);
    case kLexRemainder: return Rem(a, b);
    case kLexPlus: return Add(a, b);
    case kLexMinus: return Sub(a, b);
    case kLexShiftLeft: return Shl(a, b);
    case kLexShiftRight: return Shr(a, b);
    case kLexBitAnd: return a & b;
    case kLexXor: return a ^ b;
    case kLexBitOr: return a | b;
    case kLexLess: return a < b;
    case kLexLessEqual: return a <= b;
    case kLexGreater: return a > b;
    case kLexGreaterEqual: return a >= b;
    case kLexEqual: return a == b;
    case kLexNotEqual: return a != b;
    case kLexLogicalAnd: return (a != 0 && b != 0) ? 1 : 0;
    default: return (a != 0 || b != 0) ? 1 : 0;  // logical or
  }
}

int32_t qnExprContext::GetVariable(int32_t index) const {
  return InRange(index) ? variables_[static_cast<size_t>(index)] : 0;
}

// Unlike Assign, this does not run the watch, so storing to a watched index from here goes
// unreported.
int qnExprContext::SetVariable(int32_t index, int32_t value) {
  changed_ = true;
  if (!InRange(index)) return 0;
  variables_[static_cast<size_t>(index)] = value;
  return 1;
}

int qnExprContext::SetVariables(int32_t index, int32_t count, const int32_t* source) {
  if (source == nullptr) return 0;
  changed_ = true;
  if (!InRange(index) || count <= 0) return 0;
  // The range test above makes the difference at least 1. With 10 variables, index 8 and count 5,
  // two values are copied.
  const int32_t n = std::min(count, count_ - index);
  std::copy(source, source + n, variables_.begin() + index);
  return n;
}

int qnExprContext::GetVariables(int32_t index, int32_t count, int32_t* destination) const {
  if (destination == nullptr || !InRange(index) || count <= 0) return 0;
  const int32_t n = std::min(count, count_ - index);
  std::copy(variables_.begin() + index, variables_.begin() + index + n, destination);
  return n;
}

void qnExprContext::BackupVariables() { backup_ = variables_; }

// Before the first backup the copy holds zeros, so restoring clears the variables. Both arrays
// have the same size, which keeps count_ right, and the watch does not run.
void qnExprContext::RestoreVariables() {
  variables_ = backup_;
  changed_ = true;
}

// std::map keeps its elements in place while others come and go, so current_map_ stays valid until
// its own scope is removed. An existing id leaves the selection as it was.
int qnExprContext::AddScope(int32_t id) {
  auto [it, inserted] = scopes_.try_emplace(id);
  if (!inserted) return 0;
  current_map_ = &it->second;
  return 1;
}

int qnExprContext::SelectScope(int32_t id) {
  auto it = scopes_.find(id);
  if (it == scopes_.end()) return 0;
  current_map_ = &it->second;
  return 1;
}

int qnExprContext::RemoveScope(int32_t id) {
  auto it = scopes_.find(id);
  if (it == scopes_.end()) return 0;
  // Must precede the erase, which destroys the map being pointed to. Names are then ignored until
  // a scope is added or selected.
  if (current_map_ == &it->second) current_map_ = nullptr;
  scopes_.erase(it);
  return 1;
}

void qnExprContext::SetObjectName(const char* name, int32_t index, int32_t object) {
  if (current_map_ == nullptr) return;
  (*current_map_)[MakeKey(name, index)] = object;
}

void qnExprContext::RemoveObjectName(const char* name, int32_t index) {
  if (current_map_ == nullptr) return;
  current_map_->erase(MakeKey(name, index));
}

// A stored object of 0 cannot be told from an absent one.
int32_t qnExprContext::FindObject(const char* name, int32_t index) const {
  if (current_map_ == nullptr) return 0;
  auto it = current_map_->find(MakeKey(name, index));
  return it != current_map_->end() ? it->second : 0;
}
