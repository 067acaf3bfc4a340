// Every message number is named once, in the header of the class that owns
// it, and every sender and handler takes it from there. Two names for one
// number are how a sender and its handler drift apart unseen, so this check
// reads the whole tree and fails on the second definition, whatever base
// the number is written in and, outside the message headers, whatever the
// constant is called: a constant is a message wherever the code sends it,
// gives it to the task tree's record or compares a message with it
// (message_flow.h finds those places by what the code does, not by the
// senders' names). A name is matched to the definition the using code
// sees, as the compiler does: in its own file where the use stands in the
// definition's scope, or in a header the file includes; never by spelling
// alone across the tree, and never in a comment or a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/source/code_text.h"
#include "tests/source/message_flow.h"
#include "tests/source/source_tree.h"

namespace qvrtest {
namespace {

// A constant that counts as a message, as FindMessageDefinitions hands it to MessageNumberFaults.
// The pair of `window` and `value` is its identity there: two entries that agree in both are two
// names for one message, whatever their names or files.
struct MessageDefinition {
  // Callers get the path back by cutting at the first colon ("task/a_messages.h:2" gives
  // "task/a_messages.h"), so a path with a colon of its own would be cut short.
  std::string where;  // path:line
  std::string name;
  // The evaluated number, not its spelling, so 40, 0x28 and (40) meet as the same value.
  long value;
  // Keeps the two numberings apart: a window message 40 and a task message 40 do not clash. It
  // also picks the rule for where the constant may stand, since a task message needs a message
  // header while a window message may stand in any header but not in a .cpp file.
  bool window;  // a window message (pf::UINT); task messages otherwise
};

// A constant given a number on one line: `kName = 40`, `kName{40}`,
// `WM_SIZE = 0x0005`, `#define NAME 40`, the number in any base and as a
// constant expression of literals (`(36)`, `0b100100`, `32 + 4`).
struct NumberedName {
  std::string name;
  // Set from a successful evaluation; a name whose initialiser gives no number gets no entry at
  // all.
  long value;
  int line;
  // Compared with the open and close offsets of the code blocks to find the scope the name is
  // defined in, so it must count from the start of the same text the blocks are found in, not from
  // the start of the line.
  size_t offset;  // of the name, in the file
  // The whole line rather than the name alone, because the type stands before the name:
  // FindMessageDefinitions looks for "UINT " in it to tell a window message.
  std::string_view line_text;
};

// The value an initialiser gives, up to where it ends on its line (a comma,
// a semicolon or a closing bracket of the list around it).
std::optional<long> InitialValue(std::string_view line, size_t at) {
  // How many brackets opened since `at` are still open. For ` (36), kB = 4` the parenthesis takes
  // it to 1 and back to 0, the comma then ends the scan, and ` (36)` is what gets evaluated.
  int depth = 0;
  size_t end = at;
  for (; end < line.size(); ++end) {
    const char c = line[end];
    if (c == '(' || c == '[' || c == '{') ++depth;
    // The closing bracket that finds the depth at 0 belongs to the list around the initialiser, as
    // in `enum { kA = 40 }`, and ends it. The decrement sits behind the bracket test, so other
    // characters leave the depth alone; a bracket opened within the initialiser is merely counted
    // off and the scan goes on.
    if ((c == ')' || c == ']' || c == '}') && depth-- == 0) break;
    // A comma inside brackets separates arguments and not declarators, so it ends nothing. At
    // depth 0 it does, which is how `kX = 40, kY = 300` yields 40 for the first name instead of a
    // text that is no number.
    if ((c == ',' || c == ';') && depth == 0) break;
  }
  // With no terminator on the line, `end` has reached the line's size and the rest of the line is
  // evaluated, as for a last enumerator written without a comma.
  return EvaluateConstant(line.substr(at, end - at));
}

// Every constant a file's code gives a number: `name = value` (enumerators,
// constants; an assignment of another kind, `==`, `+=`, `<=`, is no
// definition), `name{value}` and `name(value)` in a declaration, and
// `#define NAME value`. `code` is the file without its comments and texts.
std::vector<NumberedName> FindNumberedNames(std::string_view code) {
  std::vector<NumberedName> found;
  // Offset of the current line in `code`. It is moved on near the top of the body, before the
  // first `continue`, so that no early exit can read the same line again.
  size_t line_start = 0;
  // The line number goes up in the loop header, so lines skipped by a `continue` are counted too
  // and the number matches the file, provided the comment-free text keeps its line breaks.
  for (int line_number = 1; line_start < code.size(); ++line_number) {
    size_t line_end = code.find('\n', line_start);
    // A last line without a line break runs to the end of the text. The next start is then one
    // past the size, which ends the loop.
    if (line_end == std::string_view::npos) line_end = code.size();
    const std::string_view line = code.substr(line_start, line_end - line_start);
    // Saved before line_start moves on to the next line; `add` needs the start of this one to turn
    // a column into an offset in the file.
    const size_t base = line_start;
    line_start = line_end + 1;
    // Each form read below needs one of these four characters, so a line without them has nothing
    // to offer and skips the finer scans.
    if (line.find_first_of("=({#") == std::string_view::npos) continue;
    // Takes what the scans below find and drops it when there is no value. The offset comes from
    // pointer arithmetic, so `name` has to be a view into `line` and not a copy: with the line
    // starting at 20 and the name at column 2, the entry says 22.
    auto add = [&](std::string_view name, std::optional<long> value) {
      if (value) found.push_back({std::string(name), *value, line_number, base + (name.data() - line.data()), line});
    };
    const size_t hash = SkipSpaces(line, 0);
    if (line.substr(hash).starts_with("#")) {
      // Spaces may stand between the hash and the word, as in `#  define kAMsgAgain (40)`, so the
      // directive is looked for after them.
      const size_t directive = SkipSpaces(line, hash + 1);
      // Other directives define no constant, and leaving here keeps a condition such as `#if X >=
      // 40` away from the scans for `=` and brackets.
      if (!line.substr(directive).starts_with("define")) continue;
      // Six is the length of "define".
      const size_t name_start = SkipSpaces(line, directive + 6);
      size_t name_end = name_start;
      while (name_end < line.size() && IsIdentifierChar(line[name_end])) ++name_end;
      // A parenthesis right after the name makes a macro with parameters, which is no constant;
      // `#define X (40)` has a space there and passes. A name that ends the line, as an include
      // guard does, has no value to read.
      if (name_end > name_start && name_end < line.size() && line[name_end] != '(') {
        // A macro has no comma or semicolon to end it, so the whole rest of the line is evaluated
        // instead of going through InitialValue.
        add(line.substr(name_start, name_end - name_start), EvaluateConstant(line.substr(name_end)));
      }
      // The macro's line is finished here; an `=` or a brace in its replacement text is not looked
      // at as a further definition.
      continue;
    }
    // Goes on after each `=` to the next, so one line can give several names: `kX = 40, kY = 300,
    // kWidth = 400` gives three.
    for (size_t eq = line.find('='); eq != std::string_view::npos; eq = line.find('=', eq + 1)) {
      // Drops an `=` with nothing before or after it on the line, and the first character of `==`.
      // The bounds tests come first, since line[eq + 1] here and line[eq - 1] in the next test
      // would otherwise reach outside the line.
      if (eq == 0 || eq + 1 >= line.size() || line[eq + 1] == '=') continue;
      // Drops compound assignments and comparisons by the character before the `=`. The second
      // half of `==` ends here too: in `kAMsgGo == 40` the first `=` fails the test above, the
      // second is found next and has an `=` before it.
      if (std::string_view("=<>!+-*/%&|^").find(line[eq - 1]) != std::string_view::npos) continue;
      const std::string_view name = NameBefore(line, eq);
      // Variables and default arguments get in as well: `intptr_t p1 = 0` gives p1 the value 0.
      // That does no harm at this stage, because FindMessageDefinitions sifts the entries by name
      // and by use.
      if (!name.empty()) add(name, InitialValue(line, eq + 1));
    }
    // Brace and parenthesis initialisation: `constexpr int32_t kGo{40};`.
    const bool declaration =
        line.find("constexpr ") != std::string_view::npos || line.find("const ") != std::string_view::npos;
    // Runs after the scan for `=` and over the same line, stopping at each opening bracket in
    // turn, nested ones included, since the search resumes one character after the last.
    for (size_t open = line.find_first_of("{("); open != std::string_view::npos;
         open = line.find_first_of("{(", open + 1)) {
      // `kGo(40)` looks the same as a call with one argument, so parentheses count only on a line
      // that says const or constexpr. A brace needs no such hint.
      if (line[open] == '(' && !declaration) continue;
      const std::string_view name = NameBefore(line, open);
      if (name.empty()) continue;
      const std::optional<BracketedList> list = SplitList(line, open);
      // A single item can be a constant's value, as in `kGo{40}`. Several, as in `msg{target,
      // sender, type}`, fill a record or an array and give the name no one number.
      if (list && list->items.size() == 1) add(name, EvaluateConstant(list->items[0]));
    }
  }
  return found;
}

// A constant's name as the tree writes it: kName, or NAME in capitals.
bool IsConstantName(const std::string& name) {
  // The capital after the k is what separates kGo from an ordinary word such as `key`.
  if (name.size() > 1 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1]))) return true;
  // The second form allows digits and underscores but asks for a capital in front, so `X` and
  // `WM_SIZE` pass while `_40` does not. An empty name passes the test of its characters, having
  // none, and is turned away by that first-character test, which reads the string's terminating
  // null.
  return std::all_of(name.begin(), name.end(),
                     [](char c) {
                       // The cast matters: std::isupper and std::isdigit are defined for values an
                       // unsigned char can hold, and a plain char may be negative.
                       return std::isupper(static_cast<unsigned char>(c)) ||
                              std::isdigit(static_cast<unsigned char>(c)) || c == '_';
                     }) &&
         std::isupper(static_cast<unsigned char>(name[0]));
}

// First/Last names bound a class's range (task/task_numbers.h) and share
// their number with a message; a name so ended without its partner in the
// same file is a message like any other.
bool IsRangeBound(const std::string& name, const std::set<std::string>& names_of_file) {
  // The 5 and the 4 below are the lengths of the two endings. kTaskMsgPlaneFirst loses "First",
  // becomes kTaskMsgPlaneLast, and is a bound if the file has that name too; kScriptMsgSymbolFirst
  // without a kScriptMsgSymbolLast stays a message.
  if (name.ends_with("First")) return names_of_file.count(name.substr(0, name.size() - 5) + "Last") > 0;
  if (name.ends_with("Last")) return names_of_file.count(name.substr(0, name.size() - 4) + "First") > 0;
  return false;
}

// The definitions of the two message numberings. Anywhere, a k...Msg...
// name is a message; the platform's WM_ and MM_ names are window messages;
// and a constant (kName, NAME) that the code uses as a message is one, in
// whatever file the using code finds it (its own, where the use is in the
// constant's scope, or a header it includes). In a source file, where no
// message belongs, a constant whose name or type says window message
// (kWm..., pf::UINT) is one too.
std::vector<MessageDefinition> FindMessageDefinitions(const std::vector<SourceFile>& files,
                                                      const std::vector<MessageUse>& uses,
                                                      const std::map<std::string, std::set<std::string>>& headers) {
  // What is known of one file while the uses are matched. The vectors other than `blocks` run in
  // parallel: index i in block_of, used and window speaks of numbered[i], and by_name stores that
  // same index, so entries must not be reordered or removed once it is filled.
  struct FileNames {
    std::string code;
    std::vector<NumberedName> numbered;
    std::vector<CodeBlock> blocks;
    // npos stands for file scope, which is the one place a definition can be seen from in another
    // file.
    std::vector<size_t> block_of;  // each numbered name's innermost code block
    std::vector<bool> used;        // as a message
    std::vector<bool> window;      // ... a window message
  };
  // Ordered by path, which makes the definitions come out in path order whatever order the files
  // were given in. That decides which of two names for a number is reported as the second.
  std::map<std::string, FileNames> by_path;
  std::map<std::string, std::vector<std::pair<std::string, size_t>>> by_name;  // name -> (path, index)
  for (const SourceFile& file : files) {
    FileNames names;
    names.code = CodeOnly(file.text);
    names.numbered = FindNumberedNames(names.code);
    // A file with no numbered name defines nothing that a use could be matched to, so it gets no
    // entry. by_name is filled after this point and points to no such file.
    if (names.numbered.empty()) continue;
    names.blocks = CodeBlocks(names.code);
    for (size_t i = 0; i < names.numbered.size(); ++i) {
      // Scope is settled once here and read for each use later. The case with `x::kGo` sent from
      // outside `namespace x` needs that constant to count as file scope, so a namespace's braces
      // must not make a block of their own.
      names.block_of.push_back(InnermostBlock(names.blocks, names.numbered[i].offset));
      // The index is into the names of the file with this path, so paths have to be distinct: a
      // second file under the same path would not get into by_path, and its indices would point
      // into the first one's names.
      by_name[names.numbered[i].name].emplace_back(file.path, i);
    }
    names.used.assign(names.numbered.size(), false);
    names.window.assign(names.numbered.size(), false);
    by_path.emplace(file.path, std::move(names));
  }
  // Marks definitions by the uses that can see them. This must be finished for the uses of the
  // whole tree before the second pass below, since a header's constant may be sent from a file
  // that sorts after it.
  for (const MessageUse& use : uses) {
    const auto defined = by_name.find(use.argument);
    // A bare literal, or a name given no number in these files, ends here. The literals are
    // reported from the uses themselves, in MessageNumberFaults.
    if (defined == by_name.end()) continue;
    const auto included = headers.find(use.path);
    // One name may be defined in many files, or twice in one. Each definition is judged for
    // itself, so a single use can mark several or none.
    for (const auto& [path, index] : defined->second) {
      FileNames& names = by_path.at(path);
      const size_t block = names.block_of[index];
      // In its own file a definition is seen from anywhere if it is at file scope, else only from
      // inside its block: with a kStep in each of two functions and one of them sent, the use lies
      // between the braces of one block, and the other kStep stays unmarked. From another file it
      // must be at file scope and its header must be among those the using file includes.
      const bool visible =
          path == use.path ? block == std::string::npos ||
                                 (names.blocks[block].open < use.offset && use.offset < names.blocks[block].close)
                           : block == std::string::npos && included != headers.end() && included->second.count(path);
      if (!visible) continue;
      names.used[index] = true;
      // Once a window message, always one: a later use as a task message does not clear the mark,
      // so the outcome does not depend on the order of the uses.
      names.window[index] = names.window[index] || use.window;
    }
  }
  // Second pass: every numbered name is weighed by its own name and line and by the marks the uses
  // left.
  std::vector<MessageDefinition> found;
  for (const auto& [path, names] : by_path) {
    const bool source = path.ends_with(".cpp");
    // Gathered for the file before its names are judged, because a range's First may stand before
    // its Last.
    std::set<std::string> names_of_file;
    for (const NumberedName& n : names.numbered) names_of_file.insert(n.name);
    for (size_t i = 0; i < names.numbered.size(); ++i) {
      const NumberedName& n = names.numbered[i];
      // Found anywhere on the line, and so for `UINT` as well as `pf::UINT`. The space after it
      // keeps a longer word that begins with UINT, such as UINT_PTR, from matching.
      const bool window_type = n.line_text.find("UINT ") != std::string_view::npos;
      const bool platform_name = n.name.starts_with("WM_") || n.name.starts_with("MM_");
      const bool window_name = platform_name || n.name.starts_with("kWm");
      // These names need no use to count. A message that nothing sends or compares yet still takes
      // its number, and a second name for that number is still found.
      bool message = n.name.find("Msg") != std::string::npos || platform_name;
      bool window = window_type || window_name;
      // Asking for a constant's name keeps out variables that FindNumberedNames picked up, such as
      // a local `type = 0` that is then sent.
      if (IsConstantName(n.name) && names.used[i]) {
        message = true;
        // The line may not show that this is a window message. `constexpr uint32_t kHook = 32`
        // says nothing of it, but handing kHook to PostMessage does, and only then can it clash
        // with WM_SETCURSOR, which is 0x0020, or 32.
        window = window || names.window[i];
      }
      // Needs no use: `constexpr pf::UINT kWmSize = 0x0005` in a .cpp file counts even if nothing
      // there sends it. In a header a UINT constant may well be something else, so it has to earn
      // its place by its name or by a use.
      if (source && IsConstantName(n.name) && (window_type || window_name)) message = true;
      // The bounds must go before the numbers are compared. kTaskMsgPlaneFirst and
      // kPlaneMsgImageRect are both 36 by design, and keeping the bound would report a clash.
      if (!message || IsRangeBound(n.name, names_of_file)) continue;
      found.push_back({path + ":" + std::to_string(n.line), n.name, n.value, window});
    }
  }
  return found;
}

// The headers that own message numbers: the task tree's numbering and
// each class's _messages.h header.
bool IsMessageHeaderPath(const std::string& path) {
  return path == "task/task_numbers.h" || path.ends_with("_messages.h");
}

// Takes a definition's "path:line" and tests the part before the colon.
bool IsMessageHeader(const std::string& where) { return IsMessageHeaderPath(where.substr(0, where.find(':'))); }

// Tests write wire numbers as literals on purpose.
bool MayWriteLiteralMessages(const std::string& path) { return path.starts_with("tests/"); }

// One line per fault: a number named twice, a task message named outside a
// message header, a window message named in a source file, a message
// number sent or compared as a bare literal, or a message header that owns
// no message.
std::vector<std::string> MessageNumberFaults(const std::vector<SourceFile>& files,
                                             const std::vector<MessageDefinition>& definitions,
                                             const std::vector<MessageUse>& uses) {
  std::vector<std::string> faults;
  // The first definition met for each number, the key being (window, value). The pointers go into
  // `definitions`, which is not changed here, so they stay valid throughout.
  std::map<std::pair<bool, long>, const MessageDefinition*> first;
  for (const MessageDefinition& d : definitions) {
    // emplace leaves an existing entry alone, so a third name is reported against the first one
    // and not against the second: three names for one number make two faults.
    auto [it, fresh] = first.emplace(std::make_pair(d.window, d.value), &d);
    if (!fresh) {
      faults.push_back((d.window ? "window message " : "task message ") + std::to_string(d.value) + " is " + d.name +
                       " at " + d.where + " and " + it->second->name + " at " + it->second->where);
    }
    // Independent of the test for a second name, so a copy in the wrong place makes two faults,
    // one for the number and one for the place. That is where the 2 in so many of the cases comes
    // from.
    if (!d.window && !IsMessageHeader(d.where)) {
      faults.push_back(d.name + " at " + d.where + " belongs in its class's _messages.h header");
    }
    // Window messages may be named in any header, the platform's or the program's own; a .cpp file
    // is the one place ruled out here. The test above is for task messages alone, so a definition
    // gets at most one fault for its place.
    if (d.window && d.where.substr(0, d.where.find(':')).ends_with(".cpp")) {
      faults.push_back(d.name + " at " + d.where + " is a window message: take it from its header");
    }
  }
  std::map<std::string, const SourceFile*> by_path;
  for (const SourceFile& file : files) by_path[file.path] = &file;
  for (const MessageUse& use : uses) {
    // Named constants were dealt with through their definitions, so only bare numbers are left.
    // The exemption for tests covers literals alone: a constant that a test defines and sends is
    // still held to the rules above.
    if (!IsWholeLiteral(use.argument) || MayWriteLiteralMessages(use.path)) continue;
    // at() throws on an unknown path, so the uses must come from these same files. The offset is
    // turned into a line in the raw text here, yet FindMessageDefinitions compares it with blocks
    // found in CodeOnly's text; both hold only while CodeOnly leaves each character at its place.
    faults.push_back(use.path + ":" + std::to_string(LineOf(by_path.at(use.path)->text, use.offset)) +
                     (use.sent ? " sends" : " compares a message with") + " message " + use.argument +
                     " as a bare number: take its name from its header");
  }
  // A header is trusted with message numbers by its name; one that names
  // no message (nor a class's range) under that name is something else.
  for (const SourceFile& file : files) {
    if (!IsMessageHeaderPath(file.path)) continue;
    // line_text is a view into the text passed in, which here need not outlast this statement. The
    // test that follows reads the name, which is a copy of its own.
    const std::vector<NumberedName> numbered = FindNumberedNames(CodeOnly(file.text));
    // none_of is true of an empty list, so a header without a single number is reported as well,
    // like the one in the cases that holds nothing but a format string. Range bounds carry Msg in
    // their names and are enough to satisfy it.
    if (std::none_of(numbered.begin(), numbered.end(), [](const NumberedName& n) {
          return n.name.find("Msg") != std::string::npos || n.name.starts_with("WM_");
        })) {
      faults.push_back(file.path + " is named as a message header but names no message");
    }
  }
  return faults;
}

// The whole check on a set of files.
std::vector<std::string> CheckMessageNumbers(const std::vector<SourceFile>& files) {
  // Worked out once and given to both steps, so that the search for uses and the matching of names
  // go by the same includes.
  const std::map<std::string, std::set<std::string>> headers = IncludedHeaders(files);
  const MessageFlow flow = FindMessageFlow(files, headers);
  // The uses serve twice: first to decide which constants are messages, then to find the bare
  // literals, which have no definition to be found by.
  return MessageNumberFaults(files, FindMessageDefinitions(files, flow.uses, headers), flow.uses);
}

// The task tree and the platform's window calls as the tree writes them,
// which the cases' own files send through: the record a task message
// travels in, the tree's Send and Ask, a window's PostMessage, the
// natives' ToTask, a UI script's Send.
std::vector<SourceFile> WithTaskTree(std::vector<SourceFile> files) {
  // These are read as text by the scan and not compiled. The same name takes its message at
  // different places: Send third in qnTaskBase but second in qnFERealiser, PostMessage second as a
  // free function but first in Window. A case that sends through one of them thus depends on the
  // right one being picked. They add no fault of their own, as the cases that expect 0 show.
  static const std::vector<SourceFile> kTaskTree = {
      {"task/task_message.h",
       "struct qnTaskMessage {\n  int32_t target = 0;\n  int32_t sender = 0;\n  int32_t type = 0;\n"
       "  intptr_t p1 = 0;\n  intptr_t p2 = 0;\n  intptr_t p3 = 0;\n};\n"},
      {"task/task_base.h",
       "#include \"task/task_message.h\"\n"
       "class qnTaskBase {\n public:\n"
       "  virtual intptr_t Send(int32_t sender, int32_t target, int32_t type, intptr_t p1, intptr_t p2, intptr_t p3,\n"
       "                        intptr_t* out);\n"
       "  intptr_t Ask(int32_t target, int32_t type, intptr_t p1 = 0, intptr_t p2 = 0);\n"
       "  intptr_t SendToInputTask(int32_t type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out);\n"
       "  virtual intptr_t HandleMessage(int32_t sender, int32_t type, intptr_t p1, intptr_t p2, intptr_t p3,\n"
       "                                 intptr_t* out);\n"
       "  virtual intptr_t Route(qnTaskMessage* msg, intptr_t* out);\n};\n"},
      {"task/task_base.cpp",
       "#include \"task/task_base.h\"\n"
       "intptr_t qnTaskBase::Send(int32_t sender, int32_t target, int32_t type, intptr_t p1, intptr_t p2, intptr_t "
       "p3,\n"
       "                          intptr_t* out) {\n"
       "  qnTaskMessage msg{target, sender, type, p1, p2, p3};\n  return Route(&msg, out);\n}\n"
       "intptr_t qnTaskBase::Ask(int32_t target, int32_t type, intptr_t p1, intptr_t p2) {\n"
       "  intptr_t out = 0;\n  Send(id(), target, type, p1, p2, 0, &out);\n  return out;\n}\n"
       "intptr_t qnTaskBase::SendToInputTask(int32_t type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out) {\n"
       "  return Send(id(), InputTaskId(), type, p1, p2, p3, out);\n}\n"
       "intptr_t qnTaskBase::Route(qnTaskMessage* msg, intptr_t* out) {\n"
       "  if (msg->target != id()) return 1;\n"
       "  return HandleMessage(msg->sender, msg->type, msg->p1, msg->p2, msg->p3, out);\n}\n"},
      {"platform/ui/message.h",
       "bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);\n"
       "LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);\n"},
      {"platform/ui/window.h",
       "class Window {\n public:\n  bool PostMessage(UINT message, WPARAM wParam, LPARAM lParam);\n};\n"},
      {"script/natives_task.h",
       "#include \"task/task_base.h\"\n"
       "inline intptr_t ToTask(void* host, const uint32_t* args, int32_t type, intptr_t p1 = 0, intptr_t p2 = 0) {\n"
       "  return ScriptHost(host)->Send(0, Signed(args[0]), type, p1, p2, 0, nullptr);\n}\n"},
      {"uiscript/fe_realiser.h",
       "#include \"task/task_base.h\"\n"
       "class qnFERealiser {\n public:\n"
       "  intptr_t Send(int32_t target, int32_t type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t p3 = 0) {\n"
       "    intptr_t out = 0;\n    task_->Send(task_->id(), target, type, p1, p2, p3, &out);\n    return out;\n  "
       "}\n};\n"},
  };
  // Added after the case's own files. A case must not use one of these paths itself, since paths
  // are taken to be distinct; to send through the tree it includes or simply calls what is here.
  files.insert(files.end(), kTaskTree.begin(), kTaskTree.end());
  return files;
}

// Runs the whole check on small made-up trees and compares the number of faults, not their
// wording. A change to the rules can therefore swap one fault for another unnoticed if the count
// stays the same.
TEST(MessageNumbers, TheCheckFindsEachKindOfFault) {
  struct Case {
    const char* what;
    std::vector<SourceFile> files;
    // One for a second name or a literal, two when the second name also stands where it may not.
    // The sender in bench/plane.cpp gives three: its kGo repeats 40, kGo is outside a message
    // header, and `Send(88)` is a bare number.
    size_t faults;
  };
  // The cases that expect 0 matter as much as the others: they hold the check back from plain
  // numbers that happen to equal a message, such as a kRows of 40 passed as a parameter after the
  // message.
  const Case cases[] = {
      {"one name per number", {{"task/a_messages.h", "enum : int32_t {\n  kAMsgGo = 40,\n  kAMsgStop = 41,\n};"}}, 0},
      {"a second name in another header",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"task/b_messages.h", "  kBMsgShow = 40,\n"}},
       1},
      {"a second name written in hex",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"task/b_messages.h", "  kBMsgShow = 0x28,\n"}},
       1},
      {"a second name written in binary",
       {{"task/a_messages.h", "  kAMsgGo = 36,\n"}, {"task/b_messages.h", "  kBMsgShow = 0b100100,\n"}},
       1},
      {"a second name written in parentheses",
       {{"task/a_messages.h", "  kAMsgGo = 36,\n"}, {"task/b_messages.h", "  kBMsgShow = (36),\n"}},
       1},
      {"a second name written as a sum",
       {{"task/a_messages.h", "  kAMsgGo = 36,\n"}, {"task/b_messages.h", "  kBMsgShow = 32 + 4,\n"}},
       1},
      {"a sender's own copy",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"script/natives_a.cpp", "constexpr int32_t kMsgGo = 40;\n"}},
       2},
      {"a sender's own copy under a name without Msg, in hex",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"script/natives_a.cpp",
         "constexpr int32_t kGo = 0x28;\nvoid F(qnTaskBase* t) { t->Send(0, 1, kGo, 0, 0, 0, nullptr); }\n"}},
       2},
      {"a sender's own copy in binary",
       {{"task/a_messages.h", "  kAMsgGo = 36,\n"},
        {"script/natives_a.cpp", "constexpr int32_t kGo = 0b100100;\nint F() { return Ask(t, kGo); }\n"}},
       2},
      {"a sender's own copy in parentheses",
       {{"task/a_messages.h", "  kAMsgGo = 36,\n"},
        {"script/natives_a.cpp", "constexpr int32_t kGo = (36);\nint F() { return Ask(t, kGo); }\n"}},
       2},
      {"a copy asked under another name",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"uiscript/fe_a.cpp", "constexpr int32_t kGoAgain = 40;\nint F() { return Ask(task_, kGoAgain, 1); }\n"}},
       2},
      {"a source file's own numbers that are no message",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"uiscript/fe_a.cpp", "constexpr int32_t kRows = 40;\nint F() { return Ask(task_, kAMsgGo, kRows); }\n"}},
       0},
      {"comparisons and compound assignments define nothing",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"core/a.cpp", "if (kAMsgGo == 40 || n <= 40) x += 40;\n"}},
       0},
      {"range bounds share their first message's number",
       {{"task/task_numbers.h", "  kTaskMsgPlaneFirst = 36,\n  kTaskMsgPlaneLast = 77,\n"},
        {"task/plane_messages.h", "  kPlaneMsgImageRect = 36,\n"}},
       0},
      {"a First without its Last is a message",
       {{"script/script_task_messages.h", "  kScriptMsgSymbolFirst = 139,\n"},
        {"task/a_messages.h", "  kAMsgGo = 139,\n"}},
       1},
      {"window and task numbers are two numberings",
       {{"core/private_messages.h", "inline constexpr pf::UINT kMsgQuit = 40;\n"},
        {"task/a_messages.h", "  kAMsgGo = 40,\n"}},
       0},
      {"a window message named twice",
       {{"core/private_messages.h", "inline constexpr pf::UINT kMsgQuit = 1040;\n"},
        {"core/other.h", "inline constexpr pf::UINT kMsgLeave = 1040;\n"}},
       1},
      {"a platform message copied into a source file",
       {{"platform/ui/ui_types.h", "inline constexpr UINT WM_SIZE = 0x0005;\n"},
        {"sound/movie_player.cpp", "constexpr pf::UINT kWmSize = 0x0005;\n"}},
       2},
      {"a platform message posted under a name of a source file",
       {{"platform/ui/ui_types.h", "inline constexpr UINT WM_SETCURSOR = 0x0020;\n"},
        {"graphics/device.cpp",
         "constexpr uint32_t kCursorHook = 32;\nvoid F() { w->PostMessage(kCursorHook, 0, 0); }\n"}},
       2},
      {"a copy sent through a UI script's Send, which takes the target alone",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"uiscript/fe_a.cpp",
         "#include \"uiscript/fe_realiser.h\"\nconstexpr int32_t kGo = 40;\n"
         "void qnFEImage::Show() { realiser_->Send(image_list_, kGo, 0, 1); }\n"}},
       2},
      {"a copy posted through the platform's PostMessage, which takes the window first",
       {{"platform/ui/ui_types.h", "inline constexpr UINT WM_SETCURSOR = 0x0020;\n"},
        {"graphics/device.cpp", "constexpr uint32_t kHook = 32;\nvoid F() { pf::PostMessage(w, kHook, 0, 0); }\n"}},
       2},
      {"a copy sent by its qualified name",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"script/natives_a.cpp",
         "namespace x {\nconstexpr int32_t kGo = 40;\n}\nint F() { return Ask(t, x::kGo); }\n"}},
       2},
      {"a message number sent as a bare literal",
       {{"script/natives_a.cpp", "int32_t F(void* host, const uint32_t* args) { ToTask(host, args, 281, 0, 1); }\n"}},
       1},
      {"a message number sent as a hex literal",
       {{"script/natives_a.cpp", "void F(void* host, const uint32_t* args) { ToTask(host, args, 0x119); }\n"}},
       1},
      {"a message number sent as a binary literal in parentheses",
       {{"script/natives_a.cpp", "void F(void* host, const uint32_t* args) { ToTask(host, args, (0b100011001)); }\n"}},
       1},
      {"a literal through a UI script's Send",
       {{"uiscript/fe_a.cpp", "#include \"uiscript/fe_realiser.h\"\nvoid F() { realiser_->Send(task, 40); }\n"}},
       1},
      {"a literal posted to a window", {{"core/a.cpp", "void F() { pf::PostMessage(w, 0x0400, 0, 0); }\n"}}, 1},
      {"tests write wire numbers as literals on purpose",
       {{"tests/script/natives_a_test.cpp", "void F() { ToTask(host, args, 281); }\n"}},
       0},
      {"a copy sent as a template argument",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"script/natives_scene.h",
         "#include \"script/natives_task.h\"\n"
         "template <int32_t kType, TaskIdZero kZero = TaskIdZero::kSend>\n"
         "int32_t SendValueNative(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {\n"
         "  ToTask(host, args, kType, 0, Signed(args[1]));\n}\n"},
        {"script/natives_a.cpp",
         "#include \"script/natives_scene.h\"\n"
         "constexpr int32_t kGo = 40;\nvoid R(qnScriptNative* t) { t[9] = SendValueNative<kGo>; }\n"}},
       2},
      {"a literal template argument, whatever the template's parameter is called",
       {{"script/natives_scene.h",
         "#include \"script/natives_task.h\"\n"
         "template <int32_t kMessage>\nint32_t SendPairNative(qnScriptVm*, void* host, const uint32_t* args, "
         "uint32_t*) {\n  return ToTask(host, args, kMessage, Signed(args[1]), Signed(args[2]));\n}\n"},
        {"script/natives_a.cpp",
         "#include \"script/natives_scene.h\"\nvoid R(qnScriptNative* t) { t[9] = SendPairNative<281>; }\n"}},
       1},
      {"a second name given by brace initialisation",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"task/b_messages.h", "inline constexpr int32_t kBMsgShow{40};\n"}},
       1},
      {"a sender's own copy given by brace initialisation",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"script/natives_a.cpp", "constexpr int32_t kGo{40};\nint F() { return Ask(t, kGo); }\n"}},
       2},
      {"a sender's own copy given in parentheses",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"script/natives_a.cpp", "constexpr int32_t kGo(40);\nint F() { return Ask(t, kGo); }\n"}},
       2},
      {"a message number defined as a macro and sent",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"script/natives_a.cpp", "#define GO_MESSAGE 40\nint F() { return Ask(t, GO_MESSAGE); }\n"}},
       2},
      {"a message named by a macro in an ordinary header",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"core/a.h", "#  define kAMsgAgain (40)\n"}},
       2},
      {"a copy under a name without Msg in an ordinary header",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"uiscript/fe_ids.h", "inline constexpr int32_t kGo = 40;\n"},
        {"uiscript/fe_a.cpp", "#include \"uiscript/fe_ids.h\"\nvoid F() { Ask(task, kGo); }\n"}},
       2},
      {"an ordinary header's numbers that are no message",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"uiscript/fe_ids.h", "inline constexpr int32_t kRows = 40;\n"},
        {"uiscript/fe_a.cpp", "#include \"uiscript/fe_ids.h\"\nvoid F() { Ask(task, kAMsgGo, kRows); }\n"}},
       0},
      {"a file's own sender that takes the message first",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"bench/plane.cpp",
         "void Send(int32_t type, intptr_t p1 = 0, intptr_t p2 = 0) { task->Send(0, 1, type, p1, p2, 0, nullptr); }\n"
         "constexpr int32_t kGo = 40;\nvoid F() { Send(kGo, 0, 1); Send(88); }\n"}},
       3},
      {"a file's own sender that takes the message last",
       {{"script/natives_a.cpp",
         "int32_t Tell(void* host, uint32_t id, int32_t what) {\n  return ToTask(host, &id, what);\n}\n"
         "void F() { Tell(host, 0, 0x119); }\n"}},
       1},
      {"a file's own Send that carries no message",
       {{"platform/peer/a.cpp", "bool Send(const void* data, size_t size);\nvoid F() { Send(buffer, 40); }\n"}},
       0},
      {"a header named for messages that names none",
       {{"uiscript/fe_messages.h", "inline constexpr const char kReadFailed[] = \"read failed (%s)\";\n"}},
       1},
      // Senders of any name: every function that passes its parameter on
      // where a message goes (the tree's own helpers, as they are written).
      {"a copy sent through a helper that hands it to the input task",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"task/button_task.h",
         "#include \"task/task_base.h\"\nclass qnTaskButton : public qnTaskBase {\n"
         "  intptr_t ToInput(int32_t type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out = nullptr);\n};\n"},
        {"task/button_task.cpp",
         "#include \"task/button_task.h\"\nconstexpr int32_t kEnable = 40;\n"
         "intptr_t qnTaskButton::ToInput(int32_t type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out) {\n"
         "  intptr_t scratch = 0;\n  return SendToInputTask(type, p1, p2, p3, out ? out : &scratch);\n}\n"
         "void qnTaskButton::Show() { ToInput(kEnable, id(), 1, 0); }\n"}},
       2},
      {"a copy sent through a helper that picks the plane",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"task/scroll_task.cpp",
         "#include \"task/task_base.h\"\n"
         "void qnTaskCtrlScroll::ToPlane(Plane which, int32_t type, intptr_t p1, const void* block, intptr_t pass_on) "
         "{\n"
         "  if (planes_[which] < 0) return;\n  intptr_t ignored = 0;\n"
         "  Send(id(), planes_[which], type, p1, TaskParam(block), pass_on, &ignored);\n}\n"
         "#define SCROLL_SHOW 40\n"
         "void qnTaskCtrlScroll::Layout() { ToPlane(kBodyPlane, SCROLL_SHOW, 0, nullptr, 0); }\n"}},
       2},
      {"a literal sent through a helper that fills the record itself",
       {{"task/simple_plane_task.cpp",
         "#include \"task/task_base.h\"\n"
         "void qnTaskSimplePlane::Forward(int32_t type, intptr_t p1, intptr_t p2, intptr_t p3) {\n"
         "  for (int32_t key : ids) {\n    qnTaskMessage msg;\n    msg.target = key;\n    msg.type = type;\n"
         "    task->Route(&msg, &out);\n  }\n}\n"
         "void qnTaskSimplePlane::Hide() { Forward(0x28, 0, 0, 0); }\n"}},
       1},
      {"a copy sent through a helper that wraps the record in another",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"task/task_manager.cpp",
         "#include \"task/task_message.h\"\n"
         "intptr_t qnTaskManager::SendToScriptTasks(int32_t type, intptr_t p1, intptr_t p2) {\n"
         "  qnTaskMessage inner{0, kTaskSenderManager, type, p1, p2, 0};\n"
         "  qnTaskMessage outer{root_->id(), kTaskSenderManager, kTaskMsgBroadcastType, 2, TaskParam(&inner), 0};\n"
         "  return root_->Route(&outer, &out);\n}\n"
         "constexpr int32_t kVariables = 40;\n"
         "void qnTaskManager::Reset() { SendToScriptTasks(kVariables, 0, 0); }\n"}},
       2},
      {"a copy sent through a helper of a helper",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"sound/sound_task.cpp",
         "#include \"task/task_base.h\"\n"
         "namespace {\nintptr_t Tell(qnTaskBase* t, int32_t what, intptr_t p1) { return t->Ask(0, what, p1); }\n"
         "intptr_t TellAll(qnTaskBase* t, int32_t what) { return Tell(t, what, 0) + Tell(t, what, 1); }\n}\n"
         "constexpr int32_t kStop = 40;\nvoid qnTaskSound::Stop() { TellAll(this, kStop); }\n"}},
       2},
      {"a copy handed to a handler by a lambda",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"fuzz/message_window.cpp",
         "#include \"task/task_base.h\"\nconstexpr int32_t kGo = 40;\n"
         "void F(qnTaskBase& task) {\n  intptr_t out = 0;\n"
         "  auto send = [&](int32_t type, intptr_t p1) { task.HandleMessage(0, type, p1, 0, 0, &out); };\n"
         "  send(kGo, 1);\n}\n"}},
       2},
      {"a copy chosen by a condition",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n  kAMsgStop = 41,\n"},
        {"task/plane.cpp",
         "#include \"task/task_base.h\"\nconstexpr int32_t kShow = 41;\n"
         "void qnPlane::Set(bool on) { Ask(0, on ? kAMsgGo : kShow); }\n"}},
       2},
      // A copy the receiving side compares a message with.
      {"a copy a handler takes as a case",
       {{"task/button_messages.h", "  kButtonMsgEnable = 40,\n"},
        {"task/button_task.cpp",
         "#include \"task/task_base.h\"\nconstexpr int32_t kButtonEnable = 40;\n"
         "intptr_t qnTaskButton::HandleMessage(int32_t sender, int32_t type, intptr_t p1, intptr_t p2, intptr_t p3,\n"
         "                                     intptr_t* out) {\n"
         "  switch (type) {\n    case kButtonEnable: return 0;\n  }\n  return 1;\n}\n"}},
       2},
      {"a macro copy a handler compares with",
       {{"task/button_messages.h", "  kButtonMsgEnable = 40,\n"},
        {"task/button_task.cpp",
         "#include \"task/task_base.h\"\n#define BUTTON_ENABLE 40\n"
         "intptr_t qnTaskButton::HandleMessage(int32_t, int32_t type, intptr_t p1, intptr_t, intptr_t, intptr_t*) {\n"
         "  if (BUTTON_ENABLE == type) return 0;\n  return type != BUTTON_ENABLE;\n}\n"}},
       2},
      {"a copy in the helper a handler hands its message to",
       {{"sound/sound_messages.h", "  kSoundMsgVolume = 40,\n"},
        {"sound/sound_task.cpp",
         "#include \"task/task_base.h\"\nconstexpr int32_t kVolume = 40;\n"
         "bool qnTaskSound::HandleChannelMessage(int32_t type, int32_t c, intptr_t* out) {\n"
         "  switch (type) {\n    case kVolume:\n      return true;\n    default:\n      return false;\n  }\n}\n"
         "intptr_t qnTaskSound::HandleMessage(int32_t sender, int32_t type, intptr_t p1, intptr_t p2, intptr_t p3,\n"
         "                                    intptr_t* out) {\n"
         "  return HandleChannelMessage(type, static_cast<int32_t>(p1), out) ? 0 : 1;\n}\n"}},
       2},
      {"a copy the record's type is compared with",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"net/network_task.cpp",
         "#include \"task/task_base.h\"\nconstexpr int32_t kGo = 40;\n"
         "intptr_t qnTaskNetwork::Deliver(qnTaskMessage* msg, intptr_t* out) {\n"
         "  switch (msg->type) {\n    case kGo:\n      return 0;\n  }\n  return 1;\n}\n"}},
       2},
      {"a window message copied for a dialog procedure's case",
       {{"platform/ui/ui_types.h", "inline constexpr UINT WM_SETCURSOR = 0x0020;\n"},
        {"tools/info_dialogs.cpp",
         "constexpr uint32_t kCursor = 32;\n"
         "INT_PTR VersionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {\n"
         "  switch (message) {\n    case kCursor:\n      return 1;\n  }\n  return 0;\n}\n"}},
       2},
      {"a literal a handler takes as a case",
       {{"task/button_task.cpp",
         "#include \"task/task_base.h\"\n"
         "intptr_t qnTaskButton::HandleMessage(int32_t sender, int32_t type, intptr_t p1, intptr_t p2, intptr_t p3,\n"
         "                                     intptr_t* out) {\n  switch (type) {\n    case 40: return 0;\n  }\n"
         "  return 1;\n}\n"}},
       1},
      {"the cases of a switch on something else are no messages",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"task/task_numbers.cpp",
         "constexpr int32_t kTaskTypeFoo = 40;\n"
         "uint32_t TaskTypeConstructorInputs(int32_t type) {\n  switch (type) {\n    case kTaskTypeFoo: return 3;\n"
         "  }\n  return 0;\n}\n"},
        {"task/button_task.cpp",
         "#include \"task/task_base.h\"\nconstexpr int32_t kRows = 40;\n"
         "intptr_t qnTaskButton::HandleMessage(int32_t sender, int32_t type, intptr_t p1, intptr_t p2, intptr_t p3,\n"
         "                                     intptr_t* out) {\n"
         "  switch (type) {\n    case kAMsgGo:\n      switch (p1) {\n        case kRows: return 0;\n      }\n"
         "      return p2 == kRows;\n  }\n  return 1;\n}\n"}},
       0},
      // A name is matched to the definition its use sees.
      {"a constant of the same name in another source file is another constant",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"script/natives_a.cpp", "constexpr int32_t kX = 40;\nint F() { return Ask(t, kX); }\n"},
        {"tests/task/string_plane_task_test.cpp", "constexpr int32_t kX = 40, kY = 300, kWidth = 400;\n"}},
       2},
      {"a macro sent, and the same word in another file's comment",
       {{"task/a_messages.h", "  kAMsgGo = 255,\n"},
        {"script/natives_a.cpp", "#define X 255\nint F() { return Ask(t, X); }\n"},
        {"graphics/composite_rows.cpp", "void F() {\n  // X = 255 and every channel comes out as the source's.\n}\n"}},
       2},
      {"words in comments and texts define and send nothing",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"core/a.cpp",
         "/* kAMsgAgain = 40, */\nconst char* k = \"kAMsgOther = 40\";\n// Ask(t, 40)\nvoid F() { Log(\"Ask(t, 41)\"); "
         "}\n"}},
       0},
      {"of two functions' own constants, only the one sent",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"task/a.cpp",
         "#include \"task/task_base.h\"\n"
         "void A::Go() {\n  constexpr int32_t kStep = 40;\n  Ask(0, kStep);\n}\n"
         "int A::Rows() {\n  constexpr int32_t kStep = 40;\n  return rows_ * kStep;\n}\n"}},
       2},
      {"a header's constant that its sender does not include",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"core/sizes.h", "inline constexpr int32_t kGo = 40;\n"},
        {"script/natives_a.cpp", "constexpr int32_t kGo = 40;\nint F() { return Ask(t, kGo); }\n"}},
       2},
  };
  // The last case shows what the exact count catches. The sender's own kGo gives 2; were names
  // matched by spelling alone, the kGo in core/sizes.h would count as well and add two more. The
  // text of the case is printed on failure, as the count alone would not tell which one it was.
  for (const Case& c : cases) EXPECT_EQ(CheckMessageNumbers(WithTaskTree(c.files)).size(), c.faults) << c.what;
}

// Takes the same steps as CheckMessageNumbers, but keeps the flow and the definitions so that they
// can be looked at first. A scan that found nothing would report no fault, and the test would pass
// without having checked anything.
TEST(MessageNumbers, EachNumberIsNamedOnceInItsClassHeader) {
  // The checks' own fixtures above are not definitions of the tree.
  std::vector<SourceFile> files = ReadSourceTree();
  // Has to come before the steps below, which must all work on the same list of files.
  std::erase_if(files, [](const SourceFile& f) { return f.path.starts_with("tests/source/"); });
  const std::map<std::string, std::set<std::string>> headers = IncludedHeaders(files);
  const MessageFlow flow = FindMessageFlow(files, headers);
  const std::vector<MessageDefinition> definitions = FindMessageDefinitions(files, flow.uses, headers);
  // The scan sees the tree: a few messages it must find where they belong.
  const std::map<std::string, std::pair<std::string, long>> known = {
      {"kTaskMsgCreate", {"task/task_numbers.h", 1}},
      {"kPlaneMsgVisible", {"task/plane_messages.h", 40}},
      {"kInputMsgRegisterReceiver", {"task/input_messages.h", 110}},
      {"kScriptMsgEventNow", {"script/script_task_messages.h", 147}},
      {"kScriptMsgSymbolFirst", {"script/script_task_messages.h", 139}},
      {"kMsgQuit", {"core/private_messages.h", 1040}},
      {"WM_SETCURSOR", {"platform/ui/ui_types.h", 0x20}},
  };
  // A change to one of these numbers, or moving its constant to another header, has to be repeated
  // in the table above.
  for (const auto& [name, place] : known) {
    bool seen = false;
    for (const MessageDefinition& d : definitions) {
      // One definition in the right place is enough; others of the same name do not matter here.
      // The colon ends the path, so that a longer path with the same beginning does not match, and
      // the line number after it is left open.
      if (d.name == name) seen = seen || (d.where.starts_with(place.first + ":") && d.value == place.second);
    }
    EXPECT_TRUE(seen) << name << " not found in " << place.first;
  }
  // The senders it must know without being told: the tree's own, whatever
  // their names, each at the parameter that takes the message.
  for (const char* sender :
       {"Send(int32_t,int32_t,int32_t,intptr_t,intptr_t,intptr_t,intptr_t*) 2",
        "Ask(int32_t,int32_t,intptr_t,intptr_t,intptr_t,intptr_t) 1",
        "ToInput(int32_t,intptr_t,intptr_t,intptr_t,intptr_t*) 0",
        "ToPlane(Plane,int32_t,intptr_t,const void*,intptr_t) 1", "Forward(int32_t,intptr_t,intptr_t,intptr_t) 0",
        "SendToScriptTasks(int32_t,intptr_t,intptr_t) 0",
        "HandleMessage(int32_t,int32_t,intptr_t,intptr_t,intptr_t,intptr_t*) 1",
        "PostMessage(HWND,UINT,WPARAM,LPARAM) 1"}) {
    // The text must match exactly, types and spacing included, with the parameter counted from 0:
    // the 2 after Send is its third. Changing the signature of one of these functions means
    // changing its entry here.
    EXPECT_TRUE(flow.message_parameters.count(sender)) << sender;
  }
  // And the uses it must see: a UI script's Send, a template native, a case
  // of a handler.
  auto used_in = [&](const std::string& path_start, const std::string& name, bool sent) {
    // The path is matched by its beginning, so "uiscript/" stands for a whole directory and a full
    // path for one file. `sent` separates a constant passed on from one compared on receipt.
    return std::any_of(flow.uses.begin(), flow.uses.end(), [&](const MessageUse& m) {
      return m.path.starts_with(path_start) && m.argument == name && m.sent == sent;
    });
  };
  EXPECT_TRUE(used_in("uiscript/", "kImageListMsgShow", true));
  EXPECT_TRUE(used_in("script/natives_ui_script.cpp", "kFEScriptMsgImageList", true));
  // false asks for a comparison: this constant must be seen where the handler tests its message,
  // not where somebody sends it.
  EXPECT_TRUE(used_in("task/button_task.cpp", "kButtonMsgHitMask", false));
  // Each fault is a failure of its own and none stops the test, so one run lists them all, even
  // when an expectation above has already failed.
  for (const std::string& fault : MessageNumberFaults(files, definitions, flow.uses)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
