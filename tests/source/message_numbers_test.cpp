// Every message number is named once, in the header of the class that owns
// it, and every sender takes it from there. Two names for one number are how
// a sender and its handler drift apart unseen, so this check reads the whole
// tree and fails on the second definition, whatever base the number is
// written in and, in a source file, whatever the constant is called.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/source/source_tree.h"

namespace qvrtest {
namespace {

struct MessageDefinition {
  std::string where;  // path:line
  std::string name;
  long value;
  bool window;  // a window message (pf::UINT); task messages otherwise
};

// A constant given a number on one line: `kName = 40`, `WM_SIZE = 0x0005`.
struct NumberedName {
  std::string name;
  long value;
  int line;
  std::string_view line_text;
};

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The integer literal at text[at...] (decimal, hex or octal, as C++ reads
// it), or false when none stands there whole.
bool ReadIntegerLiteral(std::string_view text, size_t at, long* value) {
  size_t end = at;
  int base = 10;
  if (text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X") {
    base = 16;
    end += 2;
  } else if (at < text.size() && text[at] == '0') {
    base = 8;
  }
  const size_t digits = end;
  while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
  const std::string literal(text.substr(digits, end - digits));
  while (end < text.size() && std::string_view("uUlL").find(text[end]) != std::string_view::npos) ++end;
  if (literal.empty() || (end < text.size() && (IsIdentifierChar(text[end]) || text[end] == '.'))) return false;
  if (base != 16 && literal.find_first_not_of("0123456789") != std::string::npos) return false;
  // Numbers too large for a message saturate; they match none.
  *value = static_cast<long>(std::min<unsigned long long>(std::strtoull(literal.c_str(), nullptr, base), LONG_MAX));
  return true;
}

// Every `name = literal` of a file: enumerators, constants and the like. An
// assignment of another kind (`==`, `+=`, `<=`) is no definition.
std::vector<NumberedName> FindNumberedNames(const std::string& text) {
  std::vector<NumberedName> found;
  size_t line_start = 0;
  for (int line_number = 1; line_start < text.size(); ++line_number) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) line_end = text.size();
    const std::string_view line(text.data() + line_start, line_end - line_start);
    line_start = line_end + 1;
    for (size_t eq = line.find('='); eq != std::string_view::npos; eq = line.find('=', eq + 1)) {
      if (eq == 0 || eq + 1 >= line.size() || line[eq + 1] == '=') continue;
      if (std::string_view("=<>!+-*/%&|^").find(line[eq - 1]) != std::string_view::npos) continue;
      size_t name_end = eq;
      while (name_end > 0 && line[name_end - 1] == ' ') --name_end;
      size_t name_start = name_end;
      while (name_start > 0 && IsIdentifierChar(line[name_start - 1])) --name_start;
      size_t number = eq + 1;
      while (number < line.size() && line[number] == ' ') ++number;
      long value = 0;
      if (name_start == name_end || !ReadIntegerLiteral(line, number, &value)) continue;
      found.push_back({std::string(line.substr(name_start, name_end - name_start)), value, line_number, line});
    }
  }
  return found;
}

// The calls that carry a message number, with the argument that holds it.
// A window's own PostMessage takes the message first; the platform's takes
// the window first.
const std::map<std::string, std::vector<size_t>>& MessageArguments() {
  static const std::map<std::string, std::vector<size_t>> kArguments = {
      {"Send", {2}},        {"SendToTask", {0}},         {"Ask", {1}}, {"ToTask", {2}}, {"PostMessage", {0, 1}},
      {"SendMessage", {1}}, {"SendDlgItemMessage", {2}},
  };
  return kArguments;
}

// A constant's name as the tree writes it: kName, or NAME in capitals.
bool IsConstantName(const std::string& name) {
  if (name.size() > 1 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1]))) return true;
  return std::all_of(name.begin(), name.end(),
                     [](char c) {
                       return std::isupper(static_cast<unsigned char>(c)) ||
                              std::isdigit(static_cast<unsigned char>(c)) || c == '_';
                     }) &&
         std::isupper(static_cast<unsigned char>(name[0]));
}

bool IsWindowMessageCall(const std::string& callee) { return callee.find("Message") != std::string::npos; }

// The arguments of the call whose '(' is at text[open], each trimmed; at most
// the first few, which hold the message.
std::vector<std::string_view> CallArguments(std::string_view text, size_t open) {
  std::vector<std::string_view> arguments;
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open + 1; i < text.size() && arguments.size() < 4; ++i) {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ';') {
      break;
    } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if ((c == ',' && depth == 0) || c == ')' || c == ']' || c == '}') {
      std::string_view argument = text.substr(start, i - start);
      while (!argument.empty() && std::isspace(static_cast<unsigned char>(argument.front()))) argument.remove_prefix(1);
      while (!argument.empty() && std::isspace(static_cast<unsigned char>(argument.back()))) argument.remove_suffix(1);
      arguments.push_back(argument);
      if (c != ',') break;
      start = i + 1;
    }
  }
  return arguments;
}

// The names a source file passes where a sender takes its message: name ->
// whether a window message.
std::map<std::string, bool> NamesSentAsMessages(const std::string& text) {
  std::map<std::string, bool> sent;
  for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
    size_t callee_end = open;
    while (callee_end > 0 && text[callee_end - 1] == ' ') --callee_end;
    size_t callee_start = callee_end;
    while (callee_start > 0 && IsIdentifierChar(text[callee_start - 1])) --callee_start;
    const auto slots = MessageArguments().find(text.substr(callee_start, callee_end - callee_start));
    if (slots == MessageArguments().end()) continue;
    const std::vector<std::string_view> arguments = CallArguments(text, open);
    for (size_t slot : slots->second) {
      if (slot < arguments.size()) sent.emplace(std::string(arguments[slot]), IsWindowMessageCall(slots->first));
    }
  }
  return sent;
}

// First/Last names bound a class's range (task/task_numbers.h) and share
// their number with a message; a name so ended without its partner in the
// same file is a message like any other.
bool IsRangeBound(const std::string& name, const std::set<std::string>& names_of_file) {
  if (name.ends_with("First")) return names_of_file.count(name.substr(0, name.size() - 5) + "Last") > 0;
  if (name.ends_with("Last")) return names_of_file.count(name.substr(0, name.size() - 4) + "First") > 0;
  return false;
}

// The definitions of the two message numberings. Anywhere, a k...Msg...
// name is a message; the platform's WM_ and MM_ names are window messages.
// In a source file, where no message belongs, a constant (kName, NAME) is
// also a message
// when its name or type says so (kWm..., pf::UINT) or when the file sends it
// as one.
std::vector<MessageDefinition> FindMessageDefinitions(const std::vector<SourceFile>& files) {
  std::vector<MessageDefinition> found;
  for (const SourceFile& file : files) {
    const std::vector<NumberedName> numbered = FindNumberedNames(file.text);
    if (numbered.empty()) continue;
    const bool source = file.path.ends_with(".cpp");
    std::set<std::string> names_of_file;
    for (const NumberedName& n : numbered) names_of_file.insert(n.name);
    const std::map<std::string, bool> sent = source ? NamesSentAsMessages(file.text) : std::map<std::string, bool>{};
    for (const NumberedName& n : numbered) {
      const bool window_type = n.line_text.find("UINT ") != std::string_view::npos;
      const bool platform_name = n.name.starts_with("WM_") || n.name.starts_with("MM_");
      const bool window_name = platform_name || n.name.starts_with("kWm");
      const auto as_sent = sent.find(n.name);
      bool message = n.name.find("Msg") != std::string::npos || platform_name;
      bool window = window_type || window_name;
      if (source && IsConstantName(n.name) && (window_type || window_name || as_sent != sent.end())) {
        message = true;
        window = window || (as_sent != sent.end() && as_sent->second);
      }
      if (!message || IsRangeBound(n.name, names_of_file)) continue;
      found.push_back({file.path + ":" + std::to_string(n.line), n.name, n.value, window});
    }
  }
  return found;
}

bool IsMessageHeader(const std::string& where) {
  const std::string path = where.substr(0, where.find(':'));
  return path == "task/task_numbers.h" || path.ends_with("_messages.h");
}

// One line per fault: a number named twice, a task message named outside a
// message header, or a window message named in a source file.
std::vector<std::string> MessageNumberFaults(const std::vector<MessageDefinition>& definitions) {
  std::vector<std::string> faults;
  std::map<std::pair<bool, long>, const MessageDefinition*> first;
  for (const MessageDefinition& d : definitions) {
    auto [it, fresh] = first.emplace(std::make_pair(d.window, d.value), &d);
    if (!fresh) {
      faults.push_back((d.window ? "window message " : "task message ") + std::to_string(d.value) + " is " + d.name +
                       " at " + d.where + " and " + it->second->name + " at " + it->second->where);
    }
    if (!d.window && !IsMessageHeader(d.where)) {
      faults.push_back(d.name + " at " + d.where + " belongs in its class's _messages.h header");
    }
    if (d.window && d.where.substr(0, d.where.find(':')).ends_with(".cpp")) {
      faults.push_back(d.name + " at " + d.where + " is a window message: take it from its header");
    }
  }
  return faults;
}

TEST(MessageNumbers, TheCheckFindsEachKindOfFault) {
  struct Case {
    const char* what;
    std::vector<SourceFile> files;
    size_t faults;
  };
  const Case cases[] = {
      {"one name per number", {{"task/a_messages.h", "enum : int32_t {\n  kAMsgGo = 40,\n  kAMsgStop = 41,\n};"}}, 0},
      {"a second name in another header",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"task/b_messages.h", "  kBMsgShow = 40,\n"}},
       1},
      {"a second name written in hex",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"task/b_messages.h", "  kBMsgShow = 0x28,\n"}},
       1},
      {"a sender's own copy",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"}, {"script/natives_a.cpp", "constexpr int32_t kMsgGo = 40;\n"}},
       2},
      {"a sender's own copy under a name without Msg, in hex",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"script/natives_a.cpp",
         "constexpr int32_t kGo = 0x28;\nvoid F(qnTaskBase* t) { t->Send(0, 1, kGo, 0, 0); }\n"}},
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageNumberFaults(FindMessageDefinitions(c.files)).size(), c.faults) << c.what;
  }
}

TEST(MessageNumbers, EachNumberIsNamedOnceInItsClassHeader) {
  // The checks' own fixtures above are not definitions of the tree.
  std::vector<SourceFile> files = ReadSourceTree();
  std::erase_if(files, [](const SourceFile& f) { return f.path.starts_with("tests/source/"); });
  const std::vector<MessageDefinition> definitions = FindMessageDefinitions(files);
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
  for (const auto& [name, place] : known) {
    bool seen = false;
    for (const MessageDefinition& d : definitions) {
      if (d.name == name) seen = seen || (d.where.starts_with(place.first + ":") && d.value == place.second);
    }
    EXPECT_TRUE(seen) << name << " not found in " << place.first;
  }
  for (const std::string& fault : MessageNumberFaults(definitions)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
