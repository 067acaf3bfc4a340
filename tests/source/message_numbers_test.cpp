// Every message number is named once, in the header of the class that owns
// it, and every sender takes it from there. Two names for one number are how
// a sender and its handler drift apart unseen, so this check reads the whole
// tree and fails on the second definition, whatever base the number is
// written in and, in a source file, whatever the constant is called.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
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

// A constant given a number on one line: `kName = 40`, `kName{40}`,
// `WM_SIZE = 0x0005`, `#define NAME 40`.
struct NumberedName {
  std::string name;
  long value;
  int line;
  std::string_view line_text;
};

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The integer literal at text[at...] (decimal, hex or octal, as C++ reads
// it, with its suffix), or false when none stands there whole. `end` gets
// where it ends.
bool ReadIntegerLiteral(std::string_view text, size_t at, long* value, size_t* end_out = nullptr) {
  size_t end = at;
  int base = 10;
  if (text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X") {
    base = 16;
    end += 2;
  } else if (at < text.size() && text[at] == '0') {
    base = 8;
  }
  const size_t digits = end;
  while (end < text.size() && (std::isxdigit(static_cast<unsigned char>(text[end])) || text[end] == '\'')) ++end;
  std::string literal(text.substr(digits, end - digits));
  std::erase(literal, '\'');
  while (end < text.size() && std::string_view("uUlL").find(text[end]) != std::string_view::npos) ++end;
  if (literal.empty() || (end < text.size() && (IsIdentifierChar(text[end]) || text[end] == '.'))) return false;
  if (base != 16 && literal.find_first_not_of("0123456789") != std::string::npos) return false;
  // Numbers too large for a message saturate; they match none.
  *value = static_cast<long>(std::min<unsigned long long>(std::strtoull(literal.c_str(), nullptr, base), LONG_MAX));
  if (end_out) *end_out = end;
  return true;
}

// True when the text is an integer literal and nothing else.
bool IsWholeLiteral(std::string_view text) {
  long value = 0;
  size_t end = 0;
  return ReadIntegerLiteral(text, 0, &value, &end) && end == text.size();
}

size_t SkipSpaces(std::string_view line, size_t at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return at;
}

// The identifier that ends just before line[end] (spaces skipped), or "".
std::string_view NameBefore(std::string_view line, size_t end) {
  while (end > 0 && line[end - 1] == ' ') --end;
  size_t start = end;
  while (start > 0 && IsIdentifierChar(line[start - 1])) --start;
  if (start == end || std::isdigit(static_cast<unsigned char>(line[start]))) return {};
  return line.substr(start, end - start);
}

// Every constant a file gives a number: `name = literal` (enumerators,
// constants; an assignment of another kind, `==`, `+=`, `<=`, is no
// definition), `name{literal}` and `name(literal)` in a declaration, and
// `#define NAME literal`.
std::vector<NumberedName> FindNumberedNames(const std::string& text) {
  std::vector<NumberedName> found;
  size_t line_start = 0;
  for (int line_number = 1; line_start < text.size(); ++line_number) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) line_end = text.size();
    const std::string_view line(text.data() + line_start, line_end - line_start);
    line_start = line_end + 1;
    auto add = [&](std::string_view name, long value) {
      found.push_back({std::string(name), value, line_number, line});
    };
    long value = 0;
    const size_t hash = SkipSpaces(line, 0);
    if (line.substr(hash).starts_with("#")) {
      const size_t directive = SkipSpaces(line, hash + 1);
      if (!line.substr(directive).starts_with("define")) continue;
      const size_t name_start = SkipSpaces(line, directive + 6);
      size_t name_end = name_start;
      while (name_end < line.size() && IsIdentifierChar(line[name_end])) ++name_end;
      size_t number = SkipSpaces(line, name_end);
      const bool parenthesised = number < line.size() && line[number] == '(';
      if (parenthesised) number = SkipSpaces(line, number + 1);
      if (name_end > name_start && name_end < line.size() && line[name_end] != '(' &&
          ReadIntegerLiteral(line, number, &value)) {
        add(line.substr(name_start, name_end - name_start), value);
      }
      continue;
    }
    for (size_t eq = line.find('='); eq != std::string_view::npos; eq = line.find('=', eq + 1)) {
      if (eq == 0 || eq + 1 >= line.size() || line[eq + 1] == '=') continue;
      if (std::string_view("=<>!+-*/%&|^").find(line[eq - 1]) != std::string_view::npos) continue;
      const std::string_view name = NameBefore(line, eq);
      if (!name.empty() && ReadIntegerLiteral(line, SkipSpaces(line, eq + 1), &value)) add(name, value);
    }
    // Brace and parenthesis initialisation: `constexpr int32_t kGo{40};`.
    const bool declaration =
        line.find("constexpr ") != std::string_view::npos || line.find("const ") != std::string_view::npos;
    for (size_t open = line.find_first_of("{("); open != std::string_view::npos;
         open = line.find_first_of("{(", open + 1)) {
      if (line[open] == '(' && !declaration) continue;
      const std::string_view name = NameBefore(line, open);
      size_t end = 0;
      if (name.empty() || !ReadIntegerLiteral(line, SkipSpaces(line, open + 1), &value, &end)) continue;
      end = SkipSpaces(line, end);
      if (end < line.size() && line[end] == (line[open] == '{' ? '}' : ')')) add(name, value);
    }
  }
  return found;
}

// The calls that carry a message number.
bool IsMessageSender(std::string_view callee) {
  static const std::set<std::string_view> kSenders = {"Send",   "SendToTask",  "SendToInputTask", "Ask",
                                                      "ToTask", "PostMessage", "SendMessage",     "SendDlgItemMessage"};
  return kSenders.count(callee) > 0;
}

// Which argument of a sender's call holds the message when no declaration
// tells: the task tree's Send takes the sender and the target before the
// message (seven arguments), a UI script's the target alone; a window's own
// PostMessage takes the message first, the platform's the window first.
size_t UsualMessageSlot(std::string_view callee, size_t arguments) {
  if (callee == "Send") return arguments == 7 ? 2 : 1;
  if (callee == "PostMessage") return arguments == 3 ? 0 : 1;
  if (callee == "SendToTask" || callee == "SendToInputTask") return 0;
  if (callee == "ToTask" || callee == "SendDlgItemMessage") return 2;
  return 1;  // Ask, SendMessage
}

// A sender's declaration: how many arguments it takes and which holds the
// message (the parameter named type, message or msg; none when no
// parameter is, as in a peer's Send of bytes).
struct SenderSignature {
  static constexpr size_t kNoMessage = SIZE_MAX;
  std::string name;
  size_t least = 0, most = 0;
  size_t slot = kNoMessage;
};

bool IsWindowMessageCall(std::string_view callee) { return callee.find("Message") != std::string_view::npos; }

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

// The arguments of the call or template whose opening bracket is at
// text[open], each trimmed; empty when the list does not close before the
// statement ends.
std::vector<std::string_view> CallArguments(std::string_view text, size_t open) {
  const char close = text[open] == '<' ? '>' : ')';
  std::vector<std::string_view> arguments;
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open + 1; i < text.size() && arguments.size() < 16; ++i) {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{' || (close == '>' && c == '<')) {
      ++depth;
    } else if (c == ';') {
      return {};
    } else if ((c == ')' || c == ']' || c == '}' || (close == '>' && c == '>')) && depth > 0) {
      --depth;
    } else if ((c == ',' && depth == 0) || c == close) {
      std::string_view argument = text.substr(start, i - start);
      while (!argument.empty() && std::isspace(static_cast<unsigned char>(argument.front()))) argument.remove_prefix(1);
      while (!argument.empty() && std::isspace(static_cast<unsigned char>(argument.back()))) argument.remove_suffix(1);
      if (!argument.empty() || c == ',') arguments.push_back(argument);
      if (c == close) return arguments;
      start = i + 1;
    } else if (c == ')' || c == ']' || c == '}') {
      return {};
    }
  }
  return {};
}

// The declarations and definitions of senders in a text: a sender's name
// after a return type, its parameters, then a body, ";", "= 0;" or the
// qualifiers before them. Calls stand after an operator, a bracket, a
// keyword such as return, or at the start of a statement.
std::vector<SenderSignature> FindSenderSignatures(std::string_view text) {
  static const std::set<std::string_view> kKeywords = {"return", "else", "case", "throw", "co_return", "delete", "new"};
  std::vector<SenderSignature> found;
  for (size_t open = text.find('('); open != std::string_view::npos; open = text.find('(', open + 1)) {
    const std::string_view name = NameBefore(text, open);
    if (name.empty() || !IsMessageSender(name)) continue;
    // Over the qualifiers (qnTaskBase::Send), to what stands before them.
    size_t before = static_cast<size_t>(name.data() - text.data());
    while (before >= 2 && text.substr(before - 2, 2) == "::") {
      const std::string_view qualifier = NameBefore(text, before - 2);
      if (qualifier.empty()) break;
      before = static_cast<size_t>(qualifier.data() - text.data());
    }
    size_t type_end = before;
    while (type_end > 0 && std::isspace(static_cast<unsigned char>(text[type_end - 1]))) --type_end;
    if (type_end == 0) continue;
    const char last = text[type_end - 1];
    const std::string_view word = NameBefore(text, type_end);
    const bool arrow = last == '>' && type_end >= 2 && text[type_end - 2] == '-';
    if (!(IsIdentifierChar(last) || last == '*' || last == '&' || last == '>') || arrow || kKeywords.count(word)) {
      continue;
    }
    const std::vector<std::string_view> parameters = CallArguments(text, open);
    // The end of the list, then what may follow a declaration's list.
    size_t close = open;
    for (int depth = 0; close < text.size(); ++close) {
      if (text[close] == '(') ++depth;
      if (text[close] == ')' && --depth == 0) break;
    }
    size_t after = SkipSpaces(text, close + 1);
    while (after < text.size() && text[after] == '\n') after = SkipSpaces(text, after + 1);
    const std::string_view rest = text.substr(after);
    if (!(rest.starts_with("{") || rest.starts_with(";") || rest.starts_with("const") || rest.starts_with("override") ||
          rest.starts_with("noexcept") || rest.starts_with("= 0"))) {
      continue;
    }
    // A declaration's parameters have types: some stand as a type and a name.
    if (!parameters.empty() && std::none_of(parameters.begin(), parameters.end(),
                                            [](std::string_view p) { return p.find(' ') != std::string_view::npos; })) {
      continue;
    }
    SenderSignature signature{std::string(name), 0, parameters.size()};
    for (size_t i = 0; i < parameters.size(); ++i) {
      std::string_view parameter = parameters[i].substr(0, parameters[i].find('='));
      while (!parameter.empty() && std::isspace(static_cast<unsigned char>(parameter.back())))
        parameter.remove_suffix(1);
      if (parameters[i].find('=') == std::string_view::npos) signature.least = i + 1;
      const std::string_view parameter_name = NameBefore(parameter, parameter.size());
      // A task message is an int32_t type, a window message a message of
      // any integer type; a peer's packet type (uint32_t) is no message.
      const bool task_message = parameter_name == "type" && parameter.starts_with("int32_t ");
      if (task_message || parameter_name == "message" || parameter_name == "msg") signature.slot = i;
    }
    found.push_back(signature);
  }
  return found;
}

// Which arguments of a call of `callee` with `arguments` arguments hold
// the message: by the calling file's own declarations of that name when
// one takes as many arguments, else by those of the headers it includes,
// else as the senders usually take it. None when the declarations that fit
// take no message.
std::vector<size_t> MessageSlots(std::string_view callee, size_t arguments, const std::vector<SenderSignature>& own,
                                 const std::vector<SenderSignature>& headers) {
  for (const std::vector<SenderSignature>* declarations : {&own, &headers}) {
    bool declared = false;
    std::set<size_t> slots;
    for (const SenderSignature& s : *declarations) {
      if (s.name != callee || arguments < s.least || arguments > s.most) continue;
      declared = true;
      if (s.slot != SenderSignature::kNoMessage) slots.insert(s.slot);
    }
    if (declared) return {slots.begin(), slots.end()};
  }
  return {UsualMessageSlot(callee, arguments)};
}

// The function templates that take the message as their first template
// argument (`template <int32_t kType, ...> int32_t SendValueNative(...)`):
// `SendValueNative<kPlaneMsgShow>` sends kPlaneMsgShow.
std::set<std::string> FindTemplateSenders(const std::vector<SourceFile>& files) {
  std::set<std::string> senders;
  for (const SourceFile& file : files) {
    const std::string_view text = file.text;
    for (size_t at = text.find("template"); at != std::string_view::npos; at = text.find("template", at + 1)) {
      size_t open = SkipSpaces(text, at + 8);
      if (open >= text.size() || text[open] != '<') continue;
      const std::vector<std::string_view> parameters = CallArguments(text, open);
      if (parameters.empty() || !parameters[0].starts_with("int32_t kType")) continue;
      const size_t paren = text.find('(', open);
      if (paren == std::string_view::npos) continue;
      const std::string_view name = NameBefore(text, paren);
      if (!name.empty()) senders.insert(std::string(name));
    }
  }
  return senders;
}

struct SentMessage {
  std::string where;     // path of the sending file
  std::string argument;  // the argument as written, a qualified name unqualified ("kPlaneMsgShow", "281")
  bool window;           // through a window message call
};

// The headers of the tree a file includes, directly or through others.
std::set<std::string> IncludedHeaders(const std::string& path,
                                      const std::map<std::string, std::vector<std::string>>& includes) {
  std::set<std::string> seen;
  std::vector<std::string> pending = {path};
  while (!pending.empty()) {
    const std::string at = pending.back();
    pending.pop_back();
    const auto direct = includes.find(at);
    if (direct == includes.end()) continue;
    for (const std::string& header : direct->second) {
      if (seen.insert(header).second) pending.push_back(header);
    }
  }
  return seen;
}

// Every argument a file passes where a sender takes its message, read by
// the sender's declaration that the file sees (its own, or one of the
// headers it includes), else by the sender's usual form.
std::vector<SentMessage> FindSentMessages(const std::vector<SourceFile>& files,
                                          const std::set<std::string>& template_senders) {
  std::map<std::string, std::vector<std::string>> includes;
  for (const Include& include : FindIncludes(files)) {
    if (!include.resolved.empty()) includes[include.from.substr(0, include.from.find(':'))].push_back(include.resolved);
  }
  std::map<std::string, std::vector<SenderSignature>> declared;
  for (const SourceFile& file : files) declared[file.path] = FindSenderSignatures(file.text);
  std::vector<SentMessage> sent;
  for (const SourceFile& file : files) {
    const std::string_view text = file.text;
    // Its own declarations first, then those of the headers it sees.
    const std::vector<SenderSignature>& own = declared[file.path];
    std::vector<SenderSignature> headers;
    for (const std::string& header : IncludedHeaders(file.path, includes)) {
      headers.insert(headers.end(), declared[header].begin(), declared[header].end());
    }
    for (size_t open = text.find_first_of("(<"); open != std::string_view::npos;
         open = text.find_first_of("(<", open + 1)) {
      const std::string_view callee = NameBefore(text, open);
      if (callee.empty()) continue;
      const bool template_call = text[open] == '<';
      if (template_call ? !template_senders.count(std::string(callee)) : !IsMessageSender(callee)) continue;
      const std::vector<std::string_view> arguments = CallArguments(text, open);
      const std::vector<size_t> slots =
          template_call ? std::vector<size_t>{0} : MessageSlots(callee, arguments.size(), own, headers);
      for (size_t slot : slots) {
        if (slot >= arguments.size()) continue;
        std::string_view argument = arguments[slot];
        const size_t qualifier = argument.rfind("::");
        if (qualifier != std::string_view::npos) argument.remove_prefix(qualifier + 2);
        sent.push_back({file.path, std::string(argument), !template_call && IsWindowMessageCall(callee)});
      }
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
// name is a message; the platform's WM_ and MM_ names are window messages;
// and a constant (kName, NAME) that some file sends, asks or posts as a
// message is one, under whatever name and in whatever file it is defined.
// In a source file, where no message belongs, a constant whose name or type
// says window message (kWm..., pf::UINT) is one too.
std::vector<MessageDefinition> FindMessageDefinitions(const std::vector<SourceFile>& files,
                                                      const std::vector<SentMessage>& sent_messages) {
  std::map<std::string, bool> sent;  // name -> sent as a window message
  for (const SentMessage& m : sent_messages) sent[m.argument] = sent[m.argument] || m.window;
  std::vector<MessageDefinition> found;
  for (const SourceFile& file : files) {
    const std::vector<NumberedName> numbered = FindNumberedNames(file.text);
    if (numbered.empty()) continue;
    const bool source = file.path.ends_with(".cpp");
    std::set<std::string> names_of_file;
    for (const NumberedName& n : numbered) names_of_file.insert(n.name);
    for (const NumberedName& n : numbered) {
      const bool window_type = n.line_text.find("UINT ") != std::string_view::npos;
      const bool platform_name = n.name.starts_with("WM_") || n.name.starts_with("MM_");
      const bool window_name = platform_name || n.name.starts_with("kWm");
      const auto as_sent = sent.find(n.name);
      bool message = n.name.find("Msg") != std::string::npos || platform_name;
      bool window = window_type || window_name;
      if (IsConstantName(n.name) && as_sent != sent.end()) {
        message = true;
        window = window || as_sent->second;
      }
      if (source && IsConstantName(n.name) && (window_type || window_name)) message = true;
      if (!message || IsRangeBound(n.name, names_of_file)) continue;
      found.push_back({file.path + ":" + std::to_string(n.line), n.name, n.value, window});
    }
  }
  return found;
}

// The headers that own message numbers: the task tree's numbering and
// each class's _messages.h header.
bool IsMessageHeaderPath(const std::string& path) {
  return path == "task/task_numbers.h" || path.ends_with("_messages.h");
}

bool IsMessageHeader(const std::string& where) { return IsMessageHeaderPath(where.substr(0, where.find(':'))); }

// Tests write wire numbers as literals on purpose.
bool MayWriteLiteralMessages(const std::string& path) { return path.starts_with("tests/"); }

// One line per fault: a number named twice, a task message named outside a
// message header, a window message named in a source file, a message
// number sent as a bare literal, or a message header that owns no message.
std::vector<std::string> MessageNumberFaults(const std::vector<SourceFile>& files,
                                             const std::vector<MessageDefinition>& definitions,
                                             const std::vector<SentMessage>& sent) {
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
  for (const SentMessage& m : sent) {
    if (IsWholeLiteral(m.argument) && !MayWriteLiteralMessages(m.where)) {
      faults.push_back(m.where + " sends message " + m.argument + " as a bare number: take its name from its header");
    }
  }
  // A header is trusted with message numbers by its name; one that names
  // no message (nor a class's range) under that name is something else.
  for (const SourceFile& file : files) {
    if (!IsMessageHeaderPath(file.path)) continue;
    const std::vector<NumberedName> numbered = FindNumberedNames(file.text);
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
  const std::vector<SentMessage> sent = FindSentMessages(files, FindTemplateSenders(files));
  return MessageNumberFaults(files, FindMessageDefinitions(files, sent), sent);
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
         "constexpr int32_t kGo = 0x28;\nvoid F(qnTaskBase* t) { t->Send(0, 1, kGo, 0, 0, 0, nullptr); }\n"}},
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
        {"uiscript/fe_a.cpp", "constexpr int32_t kGo = 40;\nvoid F() { Send(image_list_, kGo, 0, 1); }\n"}},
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
      {"a literal through a UI script's Send", {{"uiscript/fe_a.cpp", "void F() { Send(task, 40); }\n"}}, 1},
      {"a literal posted to a window", {{"core/a.cpp", "void F() { pf::PostMessage(w, 0x0400, 0, 0); }\n"}}, 1},
      {"tests write wire numbers as literals on purpose",
       {{"tests/script/natives_a_test.cpp", "void F() { ToTask(host, args, 281); }\n"}},
       0},
      {"a copy sent as a template argument",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"script/natives_scene.h",
         "template <int32_t kType, TaskIdZero kZero = TaskIdZero::kSend>\n"
         "int32_t SendValueNative(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {\n"
         "  ToTask(host, args, kType, 0, Signed(args[1]));\n}\n"},
        {"script/natives_a.cpp",
         "constexpr int32_t kGo = 40;\nvoid R(qnScriptNative* t) { t[9] = SendValueNative<kGo>; }\n"}},
       2},
      {"a literal template argument",
       {{"script/natives_scene.h",
         "template <int32_t kType>\nint32_t SendPairNative(qnScriptVm*, void* host, const uint32_t* args, "
         "uint32_t*);\n"},
        {"script/natives_a.cpp", "void R(qnScriptNative* t) { t[9] = SendPairNative<281>; }\n"}},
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
        {"uiscript/fe_a.cpp", "void F() { Send(task, kGo); }\n"}},
       2},
      {"an ordinary header's numbers that are no message",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"uiscript/fe_ids.h", "inline constexpr int32_t kRows = 40;\n"},
        {"uiscript/fe_a.cpp", "void F() { Send(task, kAMsgGo, kRows); }\n"}},
       0},
      {"a file's own sender that takes the message first",
       {{"task/a_messages.h", "  kAMsgGo = 40,\n"},
        {"bench/plane.cpp",
         "void Send(int32_t type, intptr_t p1 = 0, intptr_t p2 = 0) { task->Send(0, 1, type, p1, p2, 0, nullptr); }\n"
         "constexpr int32_t kGo = 40;\nvoid F() { Send(kGo, 0, 1); Send(88); }\n"}},
       3},
      {"a file's own sender that takes the message last",
       {{"script/natives_a.cpp",
         "int32_t Send(void* host, uint32_t id, int32_t message) {\n  return 0;\n}\n"
         "void F() { Send(host, 0, 0x119); }\n"}},
       1},
      {"a file's own sender that carries no message",
       {{"platform/peer/a.cpp", "bool Send(const void* data, size_t size);\nvoid F() { Send(buffer, 40); }\n"}},
       0},
      {"a header named for messages that names none",
       {{"uiscript/fe_messages.h", "inline constexpr const char kReadFailed[] = \"read failed (%s)\";\n"}},
       1},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckMessageNumbers(c.files).size(), c.faults) << c.what;
}

TEST(MessageNumbers, EachNumberIsNamedOnceInItsClassHeader) {
  // The checks' own fixtures above are not definitions of the tree.
  std::vector<SourceFile> files = ReadSourceTree();
  std::erase_if(files, [](const SourceFile& f) { return f.path.starts_with("tests/source/"); });
  const std::vector<SentMessage> sent = FindSentMessages(files, FindTemplateSenders(files));
  const std::vector<MessageDefinition> definitions = FindMessageDefinitions(files, sent);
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
  // And the senders it must see: a UI script's Send and a template native.
  auto sent_from = [&](const std::string& path_start, const std::string& name) {
    return std::any_of(sent.begin(), sent.end(),
                       [&](const SentMessage& m) { return m.where.starts_with(path_start) && m.argument == name; });
  };
  EXPECT_TRUE(sent_from("uiscript/", "kImageListMsgShow"));
  EXPECT_TRUE(sent_from("script/natives_ui_script.cpp", "kFEScriptMsgImageList"));
  for (const std::string& fault : MessageNumberFaults(files, definitions, sent)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace qvrtest
