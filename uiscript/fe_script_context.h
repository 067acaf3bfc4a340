// qnFEScriptContext: the interpreter state of one UI script. It owns the
// script's source and objects and what the parser reads from the definition
// blocks (KEYBLOCK, DEFINE, OBJECT, SUBCOMMAND, PRELOAD); object names live in
// the shared expression context, in a scope of this context's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "uiscript/fe_object_table.h"
#include "uiscript/fe_param_record.h"
#include "uiscript/fe_script_source.h"
#include "uiscript/fe_subcommand.h"

class qnExprContext;

namespace qn {

// The elements the definition blocks of one script may make and set up in
// all: each DEFINE line costs the elements it makes, each OBJECT value line
// the elements it reaches, so a short script cannot ask for billions of
// steps. Twice the table's limit: a full table, each element set up once.
inline constexpr uint64_t kFEMaxParseElements = 2 * kFEMaxObjects;

}  // namespace qn

// An object defined but not yet given the tasks that show it.
struct qnFEAwaitingObject {
  std::string name;
  int32_t index;
};

// The parameter ids of an #OBJECT header line, in column order.
struct qnFEParamHeader {
  int32_t ids[qn::kFEMaxParameters];
  int32_t count;
};

class qnFEScriptContext {
 public:
  // Adds this context's scope of object names to the expression context
  // (not owned; null evaluates index texts as plain integers).
  explicit qnFEScriptContext(qnExprContext* expr);
  ~qnFEScriptContext();
  qnFEScriptContext(const qnFEScriptContext&) = delete;
  qnFEScriptContext& operator=(const qnFEScriptContext&) = delete;

  // The callbacks the source reads and reports through.
  void SetReadCallback(qnFEReadCallback callback, void* context) { source_.SetReadCallback(callback, context); }
  void SetErrorCallback(qnFEErrorCallback callback, void* context) { source_.SetErrorCallback(callback, context); }

  // Loads the file and reads its definition blocks in the order KEYBLOCK,
  // DEFINE, OBJECT, SUBCOMMAND. 0 when there is no name or the file cannot
  // be loaded; otherwise 1, whatever the blocks reported.
  int ParseFile(const char* name);
  // 0 (no grids) when there is no usable KEYBLOCK header.
  int ParseKeyBlocks();
  int ParseDefines();
  int ParseObjects();
  int ParseSubcommands();

  // Splits the word into a name and an evaluated index. An index of -1 (no
  // brackets) becomes 0 when at most one element has the name. 0 for an
  // empty name or an unclosed bracket.
  int ParseObjectReference(const char* word, std::string* name, int32_t* index);
  // The parameter ids of a header line; unknown names are reported and left
  // out.
  void ParseParameterHeader(const char* line, qnFEParamHeader* header) const;
  // Reads a value line for the header's parameters into the record; the
  // object's name and element index (-1: every element) come out. false when
  // the line names no object.
  bool ParseParameterLine(const qnFEParamHeader& header, const char* line, qnFEScriptParamRecord* record,
                          std::string* name, int32_t* index);
  // Hands the record to the set-up of the object's class.
  void ApplyParameterRecord(const qnFEScriptParamRecord& record, qnFEScriptObjBase* object);

  // The n-th line (from 0) of block PRELOAD that is not a header, copied into
  // the destination; 0 when the block ends first or the line does not fit.
  int GetPreloadEntry(int32_t n, char* destination, size_t capacity) const;
  // Run-time definitions: count objects of the type under the parent, each
  // awaiting its tasks and named in the expression context. 0 when the table
  // refuses them.
  int DefineObjects(const char* name, int32_t type, int32_t count, qnFEScriptObjBase* parent);
  // A header and a value line given at run time. 0 when the header gives no
  // parameter or no element of an array exists.
  int ApplyParameterLine(const char* header, const char* line);

  // Makes this context's object names the current ones.
  void SelectScope() const;

  qnFEScriptSource& source() { return source_; }
  const qnFEScriptSource& source() const { return source_; }
  qnFEScriptObjTable& objects() { return objects_; }
  std::vector<qnFEAwaitingObject>& awaiting() { return awaiting_; }
  const std::vector<qnFEKeyBlock>& key_blocks() const { return key_blocks_; }
  // The named motion, or null.
  const qnFESubcommand* FindSubcommand(const char* name) const;
  size_t subcommand_count() const { return subcommands_.size(); }
  qnExprContext* expr() const { return expr_; }

 private:
  // Makes count objects and registers each element; 0 when refused.
  int DefineAndName(const char* name, int32_t type, int32_t count, qnFEScriptObjBase* parent);
  // The objects a value line reaches, each set up when the record gives
  // anything; missing elements are reported.
  int ApplyToElements(const qnFEScriptParamRecord& record, const std::string& name, int32_t index);
  int32_t Evaluate(const std::string& text) const;
  // The block positions of the PRELOAD entries, found once for each state
  // of the source: a caller reading entry 0, 1, 2, ... in turn would walk the
  // block from its start for each.
  const std::vector<int32_t>& PreloadEntries() const;
  // Reports a fault the script's own messages have no words for: at the
  // script line being read (its file and line named) while the file's blocks
  // are parsed, as a plain message at run time.
  void ReportAtReadingLine(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // Counts elements against kFEMaxParseElements; false (nothing counted)
  // when they would pass it.
  bool TakeParseElements(uint64_t elements);

  qnFEScriptSource source_;
  qnFEScriptObjTable objects_;
  std::vector<qnFEAwaitingObject> awaiting_;
  std::vector<qnFEKeyBlock> key_blocks_;
  std::map<std::string, qnFESubcommand, std::less<>> subcommands_;
  qnExprContext* expr_;
  int32_t scope_id_;
  // The line (an index into all lines) the block parsers are reading; -1 at
  // run time.
  int32_t reading_line_ = -1;
  // The elements this parse has made and set up so far.
  uint64_t parse_elements_ = 0;
  mutable std::vector<int32_t> preload_entries_;
  mutable uint64_t preload_generation_ = UINT64_MAX;
};
