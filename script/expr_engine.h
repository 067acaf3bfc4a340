// qnExprContext: the game's integer variables and the evaluator of the small
// C-like expression language written over them. UI scripts evaluate every
// parameter and condition here and name their screen objects in it; script
// tasks share it through their task and reach it through natives.
//
//   #n, $n     the variable at index n (##n: the one whose index variable n holds)
//   name[i]    the object stored for (name, i) in the current scope
//   @          the value the caller set with set_current_value
//
// Arithmetic is 32-bit two's complement and never traps: division and
// remainder by 0 give 0, INT_MIN / -1 gives INT_MIN (remainder 0), and a
// variable index outside the array reads 0 and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/expr_lexer.h"
#include "script/expr_program.h"

namespace qn {

inline constexpr int kExprMaxTokens = 256;
inline constexpr size_t kExprTokenTextSize = 64;
inline constexpr size_t kExprObjectNameSize = 32;
// Each context keeps the compact form of at most this many expression texts
// (each at most kExprCachedTextSize bytes long); longer texts are read anew
// each time.
inline constexpr size_t kExprCachedPrograms = 512;
inline constexpr size_t kExprCachedTextSize = 1024;
// Assignments to these variables go through the variable watch.
inline constexpr int32_t kExprWatchedVariables[] = {610, 611, 613};

// Called on every change of a watched variable; the default shows a message
// box in debug mode and writes a log line otherwise.
using ExprWatchHandler = void (*)(int32_t index);
void SetExprWatchHandler(ExprWatchHandler handler);  // null restores the default
void DefaultExprWatch(int32_t index);

}  // namespace qn

// One record of the token buffer; the built tree links records of the buffer.
struct qnExprToken {
  int32_t token_class;
  int32_t code;
  int32_t value;
  char text[qn::kExprTokenTextSize];
  int32_t arity;  // 1: operand on the left; 2: on the right; 3: both; 0: none
  qnExprToken* left;
  qnExprToken* right;
};

// What EvaluateNode reports besides the value: whether the node was a
// variable reference, and then its index (else the value again).
struct qnExprResult {
  int32_t is_variable;
  int32_t index_or_value;
};

class qnExprContext {
 public:
  explicit qnExprContext(int32_t variable_count);
  qnExprContext(const qnExprContext&) = delete;
  qnExprContext& operator=(const qnExprContext&) = delete;

  // The value of the expression; 0 for an empty text or no expression. The
  // text is read once into a compact form kept for the next evaluation of
  // the same text.
  int32_t Evaluate(const char* text);

  // 1 when stored (index below the count), else 0; the changed flag is set either way.
  int SetVariable(int32_t index, int32_t value);
  // Copies count values from the index on, cut at the end of the array.
  // Returns the number copied; 0 for a null source (flag untouched).
  int SetVariables(int32_t index, int32_t count, const int32_t* source);
  // Copies out likewise; 0 for a null destination or an index past the end.
  int GetVariables(int32_t index, int32_t count, int32_t* destination) const;
  // The variable's value; 0 outside the array.
  int32_t GetVariable(int32_t index) const;
  int32_t variable_count() const { return count_; }
  const int32_t* variables() const { return variables_.data(); }

  // The backup array: a copy of every variable that script natives take and
  // put back as one.
  void BackupVariables();
  void RestoreVariables();

  int32_t current_value() const { return current_value_; }
  void set_current_value(int32_t value) { current_value_ = value; }
  bool changed() const { return changed_; }
  void set_changed(bool changed) { changed_ = changed; }

  // Scopes of object names. AddScope: 0 when the id exists, else creates an
  // empty map and makes it current. SelectScope: 0 when absent (the current
  // map stays). RemoveScope: 0 when absent; removing the current map leaves none.
  int AddScope(int32_t id);
  int SelectScope(int32_t id);
  int RemoveScope(int32_t id);
  // In the current map; nothing without one. Names are cut at 31 bytes.
  void SetObjectName(const char* name, int32_t index, int32_t object);
  void RemoveObjectName(const char* name, int32_t index);
  // The object of (name, index) in the current map; 0 when absent.
  int32_t FindObject(const char* name, int32_t index) const;

  // The steps of Evaluate, for callers that drive the lexer themselves.
  qnLexer& lexer() { return lexer_; }
  // Reads the lexer's tokens into the buffer (at most kExprMaxTokens); 0 when
  // the first token cannot be read.
  int Tokenize(int* count);
  void ResolveOperatorForms(int count);
  // The root of the tree, or null.
  qnExprToken* BuildTree(int count);
  int32_t EvaluateNode(qnExprToken* node, qnExprResult* result);
  qnExprToken* token(int i) { return &tokens_[static_cast<size_t>(i)]; }

 private:
  struct ObjectKey {
    char name[qn::kExprObjectNameSize];
    int32_t index;
  };
  struct ObjectKeyLess {
    bool operator()(const ObjectKey& a, const ObjectKey& b) const;
  };
  using ObjectMap = std::map<ObjectKey, int32_t, ObjectKeyLess>;

  // Hashes the length and the two ends of a long text: lookups of the same
  // text again must cost little next to running its program, and equal
  // hashes are still told apart by comparing the whole texts.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const {
      constexpr size_t kEnd = 24;
      std::hash<std::string_view> hash;
      if (text.size() <= 2 * kEnd) return hash(text);
      return hash(text.substr(0, kEnd)) ^ (hash(text.substr(text.size() - kEnd)) * 31) ^ text.size();
    }
  };

  static ObjectKey MakeKey(const char* name, int32_t index);
  // Tokenize, marking in from_at (when given) the records that stand for "@".
  int TokenizeMarked(int* count, bool* from_at);
  // Reads a non-empty text into its compact form.
  void Compile(const char* text, qn::ExprProgram* out);
  int32_t Run(const qn::ExprProgram& program);
  bool InRange(int32_t index) const { return static_cast<uint32_t>(index) < static_cast<uint32_t>(count_); }
  // Stores into a variable found by an assignment and runs the watch.
  int32_t Assign(int32_t index, int32_t value);
  int32_t EvaluateBinary(qnExprToken* node, qnExprResult* result);
  int32_t EvaluateAssignment(qnExprToken* node);
  int32_t EvaluateStep(qnExprToken* node);

  std::vector<int32_t> variables_;
  std::vector<int32_t> backup_;
  int32_t count_;
  qnLexer lexer_;
  std::unique_ptr<qnExprToken[]> tokens_;
  qnExprToken start_{};
  qnExprToken end_{};
  int32_t current_value_ = 0;
  bool changed_ = false;
  std::map<int32_t, ObjectMap> scopes_;
  ObjectMap* current_map_ = nullptr;
  std::unordered_map<std::string, qn::ExprProgram, TextHash, std::equal_to<>> programs_;
  // Runs under way: a watch handler may evaluate again while one runs, and
  // then no cached program may be dropped.
  int running_ = 0;
};
