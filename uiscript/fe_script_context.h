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
#include "uiscript/fe_run_state.h"
#include "uiscript/fe_script_request.h"
#include "uiscript/fe_script_source.h"
#include "uiscript/fe_subcommand.h"
#include "uiscript/fe_system_state.h"

class qnExprContext;
class qnFEScriptObjButton;

// The two events of a sound object's blocks.
enum class qnFESoundEvent { kPlay, kStop };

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
  // The owning script's string variables (not owned; null detaches them):
  // words read from the source have their references expanded, and the
  // string commands write them.
  void AttachStrVarTable(qnStrVarTable* table) {
    system_.str_vars = table;
    source_.SetStrVarTable(table);
  }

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

  // --- Key navigation (fe_key_navigation.cpp) ---
  // Moves the focus (a BUTTON element) one step in the direction (up, down,
  // left, right: 0-3) across the key grids: 1 and the new focus, or 0 (the
  // focus stays; an attached scroll bar or slider may have stepped instead).
  int NavigateKey(int32_t direction, const char* name, int32_t index, std::string* new_name, int32_t* new_index);
  // The first BUTTON of the table at that cell of that grid, enabled or not.
  qnFEScriptObjButton* FindKeyButton(int32_t grid, int32_t column, int32_t row) const;
  // The enabled BUTTON of the grid nearest to the from-button (squared
  // distance of their absolute positions below 100,000,000; the first in
  // table order of equal ones), or null.
  qnFEScriptObjButton* FindNearestButton(int32_t grid, const qnFEScriptObjButton& from) const;
  // Follows the grid's link in the direction, and the links of grids
  // without an enabled button on from there, each grid once: the button
  // found and its grid, or null (grid -1) when the links end or go round.
  qnFEScriptObjButton* FollowKeyLink(const qnFEScriptObjButton& from, int32_t grid, int32_t direction,
                                     int32_t* found_grid) const;

  // --- Running the script (fe_script_run.cpp) ---
  // One line: of an object (word 0 names one, or is "@" for the object whose
  // event runs) through ObjectCommand, else through SystemCommand. Without
  // text the line is line *line of the block. The line result comes back.
  int32_t ExecuteLine(int32_t* jumped, char* block, int32_t* line, const char* text);
  // Table A's handler for word 0; a line no row names is an expression.
  int32_t SystemCommand(int32_t* line, int32_t* jumped, char* block, const char* text);
  // An object line: word 1 names a row of the object command table, else a
  // named motion, else nothing happens.
  int32_t ObjectCommand(const char* text, const char* name, int32_t index);
  // Starts the named motion on the element (every element for -1), its
  // values taken from the line's words from word 2 on.
  void ApplySubcommand(const qnFESubcommand& record, const char* text, const char* name, int32_t index);
  // The numbers the motion is given for the line on the object; the count
  // is the record's value count.
  void ComputeSubcommandValues(const qnFESubcommand& record, const char* text, const qnFEScriptObjBase& object,
                               float* values);
  // Once per frame (and again after a yield): ends the main run's wait when
  // it may end and runs the current block on. Always 1.
  int FrameEvent(int32_t time);
  // Runs block "name.event" for the object (or the block "event" without a
  // name) to its end, inside this frame. Always 1.
  int RunEvent(const char* name, int32_t index, const char* event);
  // The event blocks of a click, a release, a focus change or a scroll
  // position: 1 when the object exists, 0 otherwise (and without a name).
  int RunObjectEvent(const char* name, int32_t index, int32_t type);
  // The PLAY or STOP block of a SOUND or SNDTABLE element, "name.PLAY" or
  // "name.STOP", as an event run: 1 when the element exists and is a sound.
  int RunSoundEvent(int32_t index, const char* name, qnFESoundEvent event);
  // A sound the task started: its PLAY block runs.
  int OnSoundStarted(const qnFEScriptObjBase* object);
  // 1 when the element is an enabled BUTTON.
  int IsEnabledButton(const char* name, int32_t index) const;
  // An event variable (a name in this context's scope).
  void SetVariable(const char* name, int32_t value);
  int32_t GetVariable(const char* name) const;
  // The block becomes the main run's, from line 1. 0 when there is no such
  // block or its name does not fit.
  int JumpToBlock(const char* name);
  // Deletes the element (every element for -1) with its subtree, and
  // forgets its name and its wait for tasks.
  void RemoveObjects(const char* name, int32_t index);
  void RemoveObject(qnFEScriptObjBase* object);
  void QueueRequest(qnFEScriptRequest request) { requests_.push_back(std::move(request)); }
  // The oldest queued request; false when there is none.
  bool PopRequest(qnFEScriptRequest* request);
  // Evaluates the text with this context's names, "@" standing for the
  // current object.
  int32_t EvaluateText(const char* text);
  // Reports a fault of the run as one line naming the script.
  void ReportRunError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  qnFERunState& run() { return run_; }
  const qnFERunState& run() const { return run_; }
  // What the system commands keep: the CG register, the string table.
  qnFESystemState& system() { return system_; }
  const qnFESystemState& system() const { return system_; }
  void SetScriptName(const char* name) { script_name_ = name ? name : ""; }
  const std::string& script_name() const { return script_name_; }

  qnFEScriptSource& source() { return source_; }
  const qnFEScriptSource& source() const { return source_; }
  qnFEScriptObjTable& objects() { return objects_; }
  std::vector<qnFEAwaitingObject>& awaiting() { return awaiting_; }
  const std::vector<qnFEKeyBlock>& key_blocks() const { return key_blocks_; }
  // The named motion, or null.
  const qnFESubcommand* FindSubcommand(const char* name) const;
  size_t subcommand_count() const { return subcommands_.size(); }
  qnExprContext* expr() const { return expr_; }
  // Forgets the expression context without touching it: its owner is going
  // away first (the parent task that owns it is being deleted as well), so
  // this context must not remove its scope from it later.
  void DetachExprContext() { expr_ = nullptr; }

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
  // Runs a block from line 1 to its end (and the blocks it calls) as an
  // event run; a "next" to another block hands that block to the main run.
  void RunEventBlock(const char* block);
  // Whether the main run's wait ends now (finishing motions when a click or
  // the held key skips it).
  bool WaitEnds(int32_t time);
  // Whether an element of the wait object is busy: a sound while it plays,
  // any other object while something in its subtree moves.
  bool WaitObjectBusy() const;
  // Steps the scroll bar or slider attached to the focus button by one in
  // the direction when it takes that direction and stays in its range.
  bool StepAttachedObject(const qnFEScriptObjButton& focus, int32_t direction);
  // The first enabled button from the cell on, line by line in the
  // direction to the grid's edge, nearest column (or row) first. The grid
  // must be one of the script's.
  qnFEScriptObjButton* SearchKeyGrid(int32_t grid, int32_t column, int32_t row, int32_t direction) const;
  // Counts one line against the budget of this frame; false (reported once)
  // when the budget is spent.
  bool TakeLine(const char* block);
  void ResetEventVariables();

  qnFEScriptSource source_;
  qnFEScriptObjTable objects_;
  std::vector<qnFEAwaitingObject> awaiting_;
  std::vector<qnFEKeyBlock> key_blocks_;
  std::map<std::string, qnFESubcommand, std::less<>> subcommands_;
  qnExprContext* expr_;
  int32_t scope_id_;
  qnFERunState run_;
  qnFESystemState system_;
  std::vector<qnFEScriptRequest> requests_;
  size_t requests_head_ = 0;
  std::string script_name_;
  // The line (an index into all lines) the block parsers are reading; -1 at
  // run time.
  int32_t reading_line_ = -1;
  // The elements this parse has made and set up so far.
  uint64_t parse_elements_ = 0;
  mutable std::vector<int32_t> preload_entries_;
  mutable uint64_t preload_generation_ = UINT64_MAX;
};
