#include "tests/source/message_flow.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "tests/source/code_text.h"

namespace qvrtest {
namespace {

constexpr size_t kNone = std::string_view::npos;

// Marks of a parameter: which numbering's messages it carries.
constexpr unsigned kTaskMessage = 1;
constexpr unsigned kWindowMessage = 2;

// A template's parameters are counted after the function's, from here.
constexpr size_t kTemplateSlot = 1000;

bool IsKeyword(std::string_view word) {
  static const std::set<std::string_view> kKeywords = {"if",
                                                       "for",
                                                       "while",
                                                       "switch",
                                                       "return",
                                                       "sizeof",
                                                       "alignof",
                                                       "decltype",
                                                       "catch",
                                                       "static_assert",
                                                       "noexcept",
                                                       "defined",
                                                       "alignas",
                                                       "typeid",
                                                       "operator",
                                                       "__attribute__",
                                                       "requires",
                                                       "co_await",
                                                       "co_return",
                                                       "co_yield",
                                                       "throw",
                                                       "new",
                                                       "delete",
                                                       "case",
                                                       "else",
                                                       "do",
                                                       "goto",
                                                       "using",
                                                       "typedef",
                                                       "template",
                                                       "typename",
                                                       "static_cast",
                                                       "reinterpret_cast",
                                                       "const_cast",
                                                       "dynamic_cast",
                                                       "__has_include",
                                                       "_Pragma",
                                                       "asm"};
  return kKeywords.count(word) > 0;
}

// Names of types that a functional cast writes like a call (uint64_t(n)).
bool IsTypeName(std::string_view word) {
  static const std::set<std::string_view> kTypes = {
      "int",      "long",   "short",    "char",      "bool",      "float",    "double",   "unsigned",
      "signed",   "int8_t", "uint8_t",  "int16_t",   "uint16_t",  "int32_t",  "uint32_t", "int64_t",
      "uint64_t", "size_t", "intptr_t", "uintptr_t", "ptrdiff_t", "char16_t", "char32_t", "wchar_t"};
  return kTypes.count(word) > 0;
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return t;
}

// A type as written, with the spaces that do not part two words taken out
// and a by-value const dropped: "const int32_t" and "int32_t", "Foo *" and
// "Foo*" are one type.
std::string NormaliseType(std::string_view type) {
  std::string out;
  type = Trim(type);
  for (size_t i = 0; i < type.size(); ++i) {
    const char c = type[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      const bool between_words = !out.empty() && IsIdentifierChar(out.back()) && i + 1 < type.size() &&
                                 IsIdentifierChar(type[SkipWhitespace(type, i)]);
      if (between_words && out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  if (out.starts_with("const ") && out.find_first_of("*&") == std::string::npos) out.erase(0, 6);
  return out;
}

struct Parameter {
  std::string type;  // normalised
  std::string name;  // "" when unnamed
  bool has_default = false;
};

// A parameter's declaration: "int32_t type", "intptr_t* out = nullptr",
// "pf::UINT", "const char*".
std::optional<Parameter> ReadParameter(std::string_view item) {
  Parameter p;
  size_t equals = kNone;
  int depth = 0;
  for (size_t i = 0; i < item.size(); ++i) {
    const char c = item[i];
    if (c == '(' || c == '<' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == '>' || c == ']' || c == '}') --depth;
    if (c == '=' && depth == 0 && (i + 1 >= item.size() || item[i + 1] != '=')) {
      equals = i;
      break;
    }
  }
  std::string_view declaration = Trim(item.substr(0, equals));
  p.has_default = equals != kNone;
  while (declaration.ends_with("]")) {
    const size_t open = declaration.rfind('[');
    if (open == kNone) return std::nullopt;
    declaration = Trim(declaration.substr(0, open));
  }
  // A declaration is made of types' words: an expression (a call's
  // argument) holds other characters.
  int angle = 0;
  for (const char c : declaration) {
    angle += c == '<' ? 1 : c == '>' ? -1 : 0;
    const bool inside_template = angle > 0 && (c == '(' || c == ')');  // std::function<void(int)>
    if (!IsIdentifierChar(c) && !inside_template &&
        std::string_view(" \t\n:*&<>,.").find(c) == std::string_view::npos) {
      return std::nullopt;
    }
  }
  if (declaration.empty()) return std::nullopt;
  std::string_view type = declaration;
  size_t start = declaration.size();
  while (start > 0 && IsIdentifierChar(declaration[start - 1])) --start;
  if (start < declaration.size() && start > 0) {
    const std::string_view word = declaration.substr(start);
    const std::string_view rest = Trim(declaration.substr(0, start));
    static const std::set<std::string_view> kTypeWords = {"int",   "long",   "short",   "char",     "bool",
                                                          "float", "double", "void",    "unsigned", "signed",
                                                          "auto",  "const",  "volatile"};
    bool rest_is_type = false;
    for (size_t i = 0; i < rest.size();) {
      if (!IsIdentifierChar(rest[i])) {
        rest_is_type = rest_is_type || rest[i] == '*' || rest[i] == '&' || rest[i] == '>';
        ++i;
        continue;
      }
      size_t end = i;
      while (end < rest.size() && IsIdentifierChar(rest[end])) ++end;
      const std::string_view w = rest.substr(i, end - i);
      if (w != "const" && w != "volatile" && w != "struct" && w != "class" && w != "enum" && w != "typename") {
        rest_is_type = true;
      }
      i = end;
    }
    if (rest_is_type && !rest.ends_with(":") && !kTypeWords.count(word) && !std::isdigit(word[0])) {
      p.name = std::string(word);
      type = rest;
    }
  }
  p.type = NormaliseType(type);
  return p;
}

struct FunctionSite {
  std::string name;  // unqualified; a lambda's is the variable it is kept in
  std::vector<Parameter> parameters;
  std::vector<std::string> template_parameters;  // the names of a template's value parameters
  bool variadic = false;
  size_t least = 0;  // arguments a call must give
  size_t open = 0;   // the parameter list's '('
  size_t body_open = kNone, body_close = kNone;
  std::string key;  // "Name(types)": a declaration and its definition share it
  size_t key_id = kNone;
};

// What may follow a function's parameter list before its body or its ';'.
size_t PastQualifiers(std::string_view code, size_t at) {
  for (;;) {
    at = SkipWhitespace(code, at);
    if (at >= code.size()) return at;
    if (code[at] == '&') {
      ++at;
      continue;
    }
    if (code.substr(at, 2) == "->") {  // a trailing return type, to the body
      size_t end = at + 2;
      while (end < code.size() && code[end] != '{' && code[end] != ';' && code[end] != '=') ++end;
      return end;
    }
    if (!IsIdentifierStart(code[at])) return at;
    size_t end = at;
    while (end < code.size() && IsIdentifierChar(code[end])) ++end;
    const std::string_view word = code.substr(at, end - at);
    if (word != "const" && word != "override" && word != "final" && word != "noexcept" && word != "volatile" &&
        word != "mutable" && word != "constexpr") {
      return at;
    }
    at = SkipWhitespace(code, end);
    if (word == "noexcept" && at < code.size() && code[at] == '(') {
      const size_t close = MatchingBracket(code, at);
      if (close == kNone) return code.size();
      at = close + 1;
    }
  }
}

// The template parameters' names of the template that declares the
// function whose name starts at `name_start`, if it is one.
std::vector<std::string> TemplateParameters(std::string_view code, size_t name_start) {
  const size_t boundary = code.find_last_of(";{}", name_start == 0 ? 0 : name_start - 1);
  const size_t from = boundary == kNone ? 0 : boundary + 1;
  const size_t keyword = code.substr(from, name_start - from).find("template");
  if (keyword == kNone) return {};
  const size_t open = SkipWhitespace(code, from + keyword + 8);
  if (open >= code.size() || code[open] != '<') return {};
  const std::optional<BracketedList> list = SplitList(code, open);
  if (!list) return {};
  std::vector<std::string> names;
  for (std::string_view item : list->items) {
    const std::optional<Parameter> p = ReadParameter(item);
    const bool type_parameter = p && (p->type == "typename" || p->type == "class" || p->type.starts_with("template"));
    names.push_back(p && !type_parameter ? p->name : "");
  }
  return names;
}

std::optional<FunctionSite> ReadFunctionSite(std::string_view code, size_t open) {
  FunctionSite site;
  site.open = open;
  std::string_view name = NameBefore(code, open);
  size_t name_start = name.empty() ? kNone : static_cast<size_t>(name.data() - code.data());
  bool lambda = false;
  if (name.empty()) {
    // auto send = [&](int32_t type, ...) { ... }
    size_t close = open;
    while (close > 0 && std::isspace(static_cast<unsigned char>(code[close - 1]))) --close;
    if (close == 0 || code[close - 1] != ']') return std::nullopt;
    const size_t bracket = code.rfind('[', close - 1);
    if (bracket == kNone) return std::nullopt;
    size_t equals = bracket;
    while (equals > 0 && std::isspace(static_cast<unsigned char>(code[equals - 1]))) --equals;
    if (equals == 0 || code[equals - 1] != '=' ||
        (equals >= 2 && std::string_view("=!<>").find(code[equals - 2]) != std::string_view::npos)) {
      return std::nullopt;
    }
    name = NameBefore(code, equals - 1);
    if (name.empty()) return std::nullopt;
    lambda = true;
    name_start = static_cast<size_t>(name.data() - code.data());
  } else {
    if (IsKeyword(name) || IsTypeName(name)) return std::nullopt;
    // Over the qualifiers (qnTaskBase::Send) to the return type.
    size_t before = name_start;
    if (before > 0 && code[before - 1] == '~') --before;
    while (before >= 2 && code.substr(before - 2, 2) == "::") {
      const std::string_view qualifier = NameBefore(code, before - 2);
      if (qualifier.empty()) break;
      before = static_cast<size_t>(qualifier.data() - code.data());
    }
    size_t type_end = before;
    while (type_end > 0 && std::isspace(static_cast<unsigned char>(code[type_end - 1]))) --type_end;
    if (type_end == 0) return std::nullopt;
    const char last = code[type_end - 1];
    const bool arrow = last == '>' && type_end >= 2 && code[type_end - 2] == '-';
    if (!(IsIdentifierChar(last) || last == '*' || last == '&' || last == '>') || arrow) return std::nullopt;
    const std::string_view word = NameBefore(code, type_end);
    if (!word.empty() && IsKeyword(word)) return std::nullopt;
  }
  site.name = std::string(name);
  const std::optional<BracketedList> list = SplitList(code, open);
  if (!list) return std::nullopt;
  const size_t after = PastQualifiers(code, list->close + 1);
  if (after >= code.size()) return std::nullopt;
  const bool body = code[after] == '{';
  if (!body && code[after] != ';' && !(code[after] == '=' && !lambda)) return std::nullopt;
  if (lambda && !body) return std::nullopt;
  if (code[after] == '=') {
    const std::string_view rest = Trim(code.substr(after + 1, 10));
    if (!rest.starts_with("0") && !rest.starts_with("default") && !rest.starts_with("delete")) return std::nullopt;
  }
  for (size_t i = 0; i < list->items.size(); ++i) {
    const std::string_view item = list->items[i];
    if (item == "...") {
      site.variadic = true;
      continue;
    }
    if (item == "void" && list->items.size() == 1) break;
    std::optional<Parameter> p = ReadParameter(item);
    if (!p) return std::nullopt;  // an expression: a call or a variable's initialiser
    if (!p->has_default) site.least = site.parameters.size() + 1;
    site.parameters.push_back(*p);
  }
  if (body) {
    site.body_open = after;
    site.body_close = MatchingBracket(code, after);
    if (site.body_close == kNone) return std::nullopt;
  }
  if (!lambda) site.template_parameters = TemplateParameters(code, name_start);
  site.key = site.name + "(";
  for (size_t i = 0; i < site.parameters.size(); ++i) site.key += (i ? "," : "") + site.parameters[i].type;
  site.key += site.variadic ? ",...)" : ")";
  return site;
}

// A place where an expression stands as a message or beside one: a call's
// argument, the record's type, the value a switch or a comparison reads.
struct CallSite {
  std::string_view callee;
  std::vector<std::string_view> arguments;
  bool template_call = false;  // Name<arguments>
  size_t offset = 0;
  std::vector<size_t> enclosing;  // indices of the file's functions whose bodies hold it, innermost last
};

struct RecordSite {
  std::string_view value;
  unsigned kind = 0;
  size_t offset = 0;
  std::vector<size_t> enclosing;
};

struct CompareSite {
  std::string_view read;                 // switch (read), read == value
  std::vector<std::string_view> values;  // the case labels, the other side
  size_t offset = 0;
  std::vector<size_t> enclosing;
};

struct CodeFile {
  const SourceFile* source = nullptr;
  std::string code;
  std::vector<FunctionSite> functions;
  std::map<std::string, unsigned, std::less<>> records;  // variable -> the record's kind (a message's numbering)
  std::vector<CallSite> calls;
  std::vector<RecordSite> record_values;
  std::vector<CompareSite> compares;
};

// The names of the variables and parameters a file declares as the task
// tree's record (qnTaskMessage) or a window's message record (MSG).
void FindRecordNames(CodeFile& file) {
  const std::string_view code = file.code;
  for (const auto& [type, kind] : {std::pair<std::string_view, unsigned>{"qnTaskMessage", kTaskMessage},
                                   std::pair<std::string_view, unsigned>{"MSG", kWindowMessage}}) {
    for (size_t at = code.find(type); at != kNone; at = code.find(type, at + 1)) {
      if ((at > 0 && IsIdentifierChar(code[at - 1])) || IsIdentifierChar(CharAt(code, at + type.size()))) continue;
      size_t name = at + type.size();
      while (name < code.size() && (std::isspace(static_cast<unsigned char>(code[name])) || code[name] == '*' ||
                                    code[name] == '&' || code.substr(name, 5) == "const")) {
        name += code.substr(name, 5) == "const" ? 5 : 1;
      }
      size_t end = name;
      while (end < code.size() && IsIdentifierChar(code[end])) ++end;
      if (end > name && IsIdentifierStart(code[name])) file.records[std::string(code.substr(name, end - name))] = kind;
    }
  }
}

// The record's type given where the record is made (qnTaskMessage m{target,
// sender, type, ...}; MSG m{window, message, ...}) or assigned (m.type = x,
// m->message = x).
void FindRecordValues(CodeFile& file) {
  const std::string_view code = file.code;
  for (const auto& [type, kind, slot] :
       {std::tuple<std::string_view, unsigned, size_t>{"qnTaskMessage", kTaskMessage, 2},
        std::tuple<std::string_view, unsigned, size_t>{"MSG", kWindowMessage, 1}}) {
    for (size_t at = code.find(type); at != kNone; at = code.find(type, at + 1)) {
      if ((at > 0 && IsIdentifierChar(code[at - 1])) || IsIdentifierChar(CharAt(code, at + type.size()))) continue;
      size_t brace = SkipWhitespace(code, at + type.size());
      while (brace < code.size() && IsIdentifierChar(code[brace])) ++brace;  // the variable's name
      brace = SkipWhitespace(code, brace);
      if (brace < code.size() && code[brace] == '=') brace = SkipWhitespace(code, brace + 1);
      if (brace >= code.size() || code[brace] != '{') continue;
      const std::optional<BracketedList> list = SplitList(code, brace);
      if (list && list->items.size() > slot) file.record_values.push_back({list->items[slot], kind, brace, {}});
    }
  }
  for (const auto& [field, kind] : {std::pair<std::string_view, unsigned>{"type", kTaskMessage},
                                    std::pair<std::string_view, unsigned>{"message", kWindowMessage}}) {
    for (size_t at = code.find(field); at != kNone; at = code.find(field, at + 1)) {
      if (IsIdentifierChar(CharAt(code, at + field.size())) || (at > 0 && IsIdentifierChar(code[at - 1]))) continue;
      size_t before = at;
      if (before >= 1 && code[before - 1] == '.') {
        before -= 1;
      } else if (before >= 2 && code.substr(before - 2, 2) == "->") {
        before -= 2;
      } else {
        continue;
      }
      const std::string_view record = NameBefore(code, before);
      const auto known = file.records.find(record);
      if (record.empty() || known == file.records.end() || known->second != kind) continue;
      const size_t equals = SkipWhitespace(code, at + field.size());
      if (equals + 1 >= code.size() || code[equals] != '=' || code[equals + 1] == '=') continue;
      const size_t value = SkipWhitespace(code, equals + 1);
      const size_t end = code.find(';', value);
      if (end == kNone) continue;
      file.record_values.push_back({Trim(code.substr(value, end - value)), kind, at, {}});
    }
  }
}

// The operand that ends at code[end] or starts at code[start]: a name,
// qualified or a member (a::b, m->type, m.type), or a literal.
std::string_view OperandBefore(std::string_view code, size_t end) {
  while (end > 0 && std::isspace(static_cast<unsigned char>(code[end - 1]))) --end;
  size_t start = end;
  while (start > 0) {
    const char c = code[start - 1];
    if (IsIdentifierChar(c) || c == '.' || c == '\'') {
      --start;
    } else if (c == ':' && start >= 2 && code[start - 2] == ':') {
      start -= 2;
    } else if (c == '>' && start >= 2 && code[start - 2] == '-') {
      start -= 2;
    } else {
      break;
    }
  }
  return code.substr(start, end - start);
}

std::string_view OperandAfter(std::string_view code, size_t start) {
  start = SkipWhitespace(code, start);
  size_t end = start;
  while (end < code.size()) {
    const char c = code[end];
    if (IsIdentifierChar(c) || c == '.' || c == '\'') {
      ++end;
    } else if (code.substr(end, 2) == "::" || code.substr(end, 2) == "->") {
      end += 2;
    } else {
      break;
    }
  }
  return code.substr(start, end - start);
}

// The case labels of the switch whose body opens at code[open], not those
// of the switches inside it.
std::vector<std::string_view> CaseLabels(std::string_view code, size_t open, size_t close) {
  std::vector<std::string_view> labels;
  for (size_t at = open + 1; at < close; ++at) {
    if (!IsIdentifierStart(code[at]) || IsIdentifierChar(code[at - 1])) continue;
    size_t end = at;
    while (end < close && IsIdentifierChar(code[end])) ++end;
    const std::string_view word = code.substr(at, end - at);
    if (word == "switch") {
      const size_t paren = SkipWhitespace(code, end);
      const size_t paren_close = paren < close && code[paren] == '(' ? MatchingBracket(code, paren) : kNone;
      const size_t body = paren_close == kNone ? kNone : SkipWhitespace(code, paren_close + 1);
      if (body < close && code[body] == '{') {
        const size_t body_close = MatchingBracket(code, body);
        if (body_close != kNone) at = body_close;
        continue;
      }
    } else if (word == "case") {
      size_t colon = end;
      while (colon < close && (code[colon] != ':' || CharAt(code, colon + 1) == ':' || code[colon - 1] == ':')) {
        colon += code.substr(colon, 2) == "::" ? 2 : 1;
      }
      labels.push_back(Trim(code.substr(end, colon - end)));
      at = colon;
      continue;
    }
    at = end - 1;
  }
  return labels;
}

// Every function, call, record value and comparison of a file.
void ReadCodeFile(CodeFile& file) {
  const std::string_view code = file.code;
  FindRecordNames(file);
  std::set<size_t> declaration_lists;
  for (size_t open = code.find('('); open != kNone; open = code.find('(', open + 1)) {
    if (std::optional<FunctionSite> site = ReadFunctionSite(code, open)) {
      declaration_lists.insert(open);
      file.functions.push_back(std::move(*site));
    }
  }
  // The bodies in the order they open, each with the body around it: the
  // bodies that hold an offset are the innermost one that opens before it
  // and those around that one which close after it.
  std::vector<size_t> by_body;
  for (size_t i = 0; i < file.functions.size(); ++i) {
    if (file.functions[i].body_open != kNone) by_body.push_back(i);
  }
  std::sort(by_body.begin(), by_body.end(),
            [&](size_t a, size_t b) { return file.functions[a].body_open < file.functions[b].body_open; });
  std::vector<size_t> parent(by_body.size(), kNone);
  std::vector<size_t> open_bodies;
  for (size_t b = 0; b < by_body.size(); ++b) {
    const FunctionSite& f = file.functions[by_body[b]];
    while (!open_bodies.empty() && file.functions[by_body[open_bodies.back()]].body_close < f.body_open) {
      open_bodies.pop_back();
    }
    if (!open_bodies.empty()) parent[b] = open_bodies.back();
    open_bodies.push_back(b);
  }
  auto enclosing = [&](size_t offset) {
    std::vector<size_t> found;
    size_t b = static_cast<size_t>(
        std::upper_bound(by_body.begin(), by_body.end(), offset,
                         [&](size_t o, size_t index) { return o < file.functions[index].body_open; }) -
        by_body.begin());
    for (b = b == 0 ? kNone : b - 1; b != kNone; b = parent[b]) {
      if (offset < file.functions[by_body[b]].body_close) found.push_back(by_body[b]);
    }
    std::reverse(found.begin(), found.end());
    return found;
  };
  // The calls: a name, then a bracketed list, where no function is declared.
  for (size_t open = code.find_first_of("(<"); open != kNone; open = code.find_first_of("(<", open + 1)) {
    if (declaration_lists.count(open)) continue;
    const std::string_view callee = NameBefore(code, open);
    if (callee.empty() || IsKeyword(callee)) continue;
    if (code[open] == '<' && (open + 1 >= code.size() || code[open + 1] == '<' || code[open + 1] == '=')) continue;
    std::optional<BracketedList> list = SplitList(code, open);
    if (!list) continue;
    CallSite call{callee, std::move(list->items), code[open] == '<', open, {}};
    if (call.template_call) {
      const size_t after = SkipWhitespace(code, list->close + 1);
      if (after >= code.size() || (code[after] != '(' && code[after] != ';' && code[after] != ',' &&
                                   code[after] != ')' && code[after] != '}')) {
        continue;  // a comparison, or a type
      }
    }
    file.calls.push_back(std::move(call));
  }
  FindRecordValues(file);
  // switch (read) { case value: ... }
  for (size_t at = code.find("switch"); at != kNone; at = code.find("switch", at + 1)) {
    if ((at > 0 && IsIdentifierChar(code[at - 1])) || IsIdentifierChar(CharAt(code, at + 6))) continue;
    const size_t paren = SkipWhitespace(code, at + 6);
    if (paren >= code.size() || code[paren] != '(') continue;
    const size_t paren_close = MatchingBracket(code, paren);
    if (paren_close == kNone) continue;
    const size_t body = SkipWhitespace(code, paren_close + 1);
    if (body >= code.size() || code[body] != '{') continue;
    const size_t body_close = MatchingBracket(code, body);
    if (body_close == kNone) continue;
    file.compares.push_back(
        {Trim(code.substr(paren + 1, paren_close - paren - 1)), CaseLabels(code, body, body_close), at, {}});
  }
  // read == value, read != value
  for (size_t at = code.find_first_of("=!"); at != kNone; at = code.find_first_of("=!", at + 1)) {
    if (at + 1 >= code.size() || code[at + 1] != '=') continue;
    if (at > 0 && std::string_view("=!<>").find(code[at - 1]) != std::string_view::npos) continue;
    if (at + 2 < code.size() && code[at + 2] == '=') continue;
    const std::string_view left = OperandBefore(code, at), right = OperandAfter(code, at + 2);
    if (!left.empty() && !right.empty()) file.compares.push_back({left, {right}, at, {}});
    ++at;
  }
  for (CallSite& c : file.calls) c.enclosing = enclosing(c.offset);
  for (RecordSite& r : file.record_values) r.enclosing = enclosing(r.offset);
  for (CompareSite& c : file.compares) c.enclosing = enclosing(c.offset);
}

// What an expression is, as far as messages go: the parameters it passes
// on, the record's type it reads, the constants and literals it gives. A
// conditional gives each of its branches.
struct Atom {
  enum Kind { kParameter, kRecordRead, kConstant } kind;
  size_t function = kNone;  // for a parameter: the file's function
  size_t slot = kNone;      // and its index (kTemplateSlot + i for a template's)
  unsigned mark = 0;        // for a record's read: its numbering
  std::string constant;     // unqualified name or literal
};

void SplitBranches(std::string_view expression, std::vector<std::string_view>& out) {
  expression = StripParenthesesAndCasts(expression);
  int depth = 0;
  size_t question = kNone, colon = kNone;
  for (size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (depth != 0) continue;
    if (c == '?' && question == kNone) question = i;
    if (c == ':' && question != kNone && colon == kNone && expression.substr(i, 2) != "::" &&
        (i == 0 || expression[i - 1] != ':')) {
      colon = i;
    }
  }
  if (question != kNone && colon != kNone) {
    SplitBranches(expression.substr(question + 1, colon - question - 1), out);
    SplitBranches(expression.substr(colon + 1), out);
  } else {
    out.push_back(expression);
  }
}

std::vector<Atom> Atoms(const CodeFile& file, std::string_view expression, const std::vector<size_t>& enclosing) {
  std::vector<std::string_view> branches;
  SplitBranches(expression, branches);
  std::vector<Atom> atoms;
  for (std::string_view branch : branches) {
    if (branch.empty()) continue;
    if (IsWholeLiteral(branch)) {
      atoms.push_back({Atom::kConstant, kNone, kNone, 0, std::string(StripParenthesesAndCasts(branch))});
      continue;
    }
    // A member read: the record's type (m.type, msg->message).
    for (const std::string_view access : {std::string_view("->"), std::string_view(".")}) {
      const size_t at = branch.rfind(access);
      if (at == kNone || at == 0) continue;
      const std::string_view record = Trim(branch.substr(0, at)), field = Trim(branch.substr(at + access.size()));
      const auto known = file.records.find(record);
      if (known != file.records.end() &&
          field == (known->second == kTaskMessage ? std::string_view("type") : std::string_view("message"))) {
        atoms.push_back({Atom::kRecordRead, kNone, kNone, known->second, ""});
      }
      break;
    }
    if (!IsIdentifierStart(branch[0]) && branch[0] != ':') continue;
    bool name = true;
    for (size_t i = 0; i < branch.size(); ++i) {
      if (!IsIdentifierChar(branch[i]) && branch.substr(i, 2) != "::" && (i == 0 || branch.substr(i - 1, 2) != "::")) {
        name = false;
      }
    }
    if (!name) continue;
    const size_t qualifier = branch.rfind("::");
    const std::string_view last = qualifier == kNone ? branch : branch.substr(qualifier + 2);
    bool parameter = false;
    if (qualifier == kNone) {
      for (auto f = enclosing.rbegin(); f != enclosing.rend() && !parameter; ++f) {
        const FunctionSite& function = file.functions[*f];
        for (size_t i = 0; i < function.parameters.size() && !parameter; ++i) {
          if (function.parameters[i].name == last) {
            atoms.push_back({Atom::kParameter, *f, i, 0, ""});
            parameter = true;
          }
        }
        for (size_t i = 0; i < function.template_parameters.size() && !parameter; ++i) {
          if (function.template_parameters[i] == last) {
            atoms.push_back({Atom::kParameter, *f, kTemplateSlot + i, 0, ""});
            parameter = true;
          }
        }
      }
    }
    if (!parameter) atoms.push_back({Atom::kConstant, kNone, kNone, 0, std::string(last)});
  }
  return atoms;
}

}  // namespace

MessageFlow FindMessageFlow(const std::vector<SourceFile>& files,
                            const std::map<std::string, std::set<std::string>>& included_headers) {
  std::vector<CodeFile> code_files(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    code_files[i].source = &files[i];
    code_files[i].code = CodeOnly(files[i].text);
    ReadCodeFile(code_files[i]);
  }
  // Each function once, however many files declare it, by name.
  struct Function {
    std::string key;
    size_t least, most;
    bool variadic;
    size_t template_count;
    std::set<std::string> files;  // that declare it
  };
  std::vector<Function> functions;
  std::map<std::string, size_t> key_ids;
  std::map<std::string, std::vector<size_t>, std::less<>> by_name;
  for (CodeFile& file : code_files) {
    for (FunctionSite& f : file.functions) {
      const auto [found, fresh] = key_ids.emplace(f.key, functions.size());
      f.key_id = found->second;
      if (fresh) {
        functions.push_back({f.key, f.least, f.parameters.size(), f.variadic, f.template_parameters.size(), {}});
        by_name[f.name].push_back(f.key_id);
      }
      Function& function = functions[f.key_id];
      function.least = std::min(function.least, f.least);  // the defaults are in the declaration
      function.files.insert(file.source->path);
    }
  }
  // The functions a call may mean, of those that take as many arguments:
  // the file's own (a class's members and a file's helpers hide the names
  // outside), else those of the headers it includes, else any of the tree's.
  auto resolve = [&](const CodeFile& file, const CallSite& call) {
    std::vector<size_t> own, visible, all;
    const auto named = by_name.find(call.callee);
    if (named == by_name.end()) return all;
    const std::string& path = file.source->path;
    const auto included = included_headers.find(path);
    for (const size_t id : named->second) {
      const Function& f = functions[id];
      const size_t n = call.arguments.size();
      const bool fits = call.template_call ? f.template_count > 0 : n >= f.least && (n <= f.most || f.variadic);
      if (!fits) continue;
      all.push_back(id);
      if (f.files.count(path)) own.push_back(id);
      if (included != included_headers.end() &&
          std::any_of(f.files.begin(), f.files.end(),
                      [&](const std::string& declaring) { return included->second.count(declaring) > 0; })) {
        visible.push_back(id);
      }
    }
    return !own.empty() ? own : !visible.empty() ? visible : all;
  };
  // What each call's arguments are, once: they do not change below.
  std::vector<std::vector<std::vector<size_t>>> called(code_files.size());
  for (size_t i = 0; i < code_files.size(); ++i) {
    called[i].reserve(code_files[i].calls.size());
    for (const CallSite& call : code_files[i].calls) called[i].push_back(resolve(code_files[i], call));
  }
  struct Argument {
    size_t file, call, slot;
    const std::vector<size_t>* functions;
    std::vector<Atom> atoms;
  };
  std::vector<Argument> arguments;
  for (size_t i = 0; i < code_files.size(); ++i) {
    const CodeFile& file = code_files[i];
    for (size_t c = 0; c < file.calls.size(); ++c) {
      const CallSite& call = file.calls[c];
      const std::vector<size_t>& ids = called[i][c];
      for (size_t a = 0; a < call.arguments.size() && !ids.empty(); ++a) {
        // Past the declared parameters (a variadic call's tail), nothing
        // says what an argument is.
        if (!call.template_call &&
            std::none_of(ids.begin(), ids.end(), [&](size_t id) { return a < functions[id].most; })) {
          continue;
        }
        std::vector<Atom> atoms = Atoms(file, call.arguments[a], call.enclosing);
        if (!atoms.empty()) {
          arguments.push_back({i, c, call.template_call ? kTemplateSlot + a : a, &ids, std::move(atoms)});
        }
      }
    }
  }
  // What each parameter carries: a message it passes on (sends: its
  // callers' arguments there are messages sent), and a message it holds
  // (receives: what it is compared with is a message). Each a numbering's
  // bits.
  struct Marks {
    unsigned sends = 0, receives = 0;
  };
  std::vector<std::map<size_t, Marks>> marks(functions.size());  // function -> parameter -> marks
  auto mark = [&](size_t id, size_t slot, unsigned sends, unsigned receives) {
    Marks& m = marks[id][slot];
    const bool changed = (m.sends | sends) != m.sends || (m.receives | receives) != m.receives;
    m.sends |= sends;
    m.receives |= receives;
    return changed;
  };
  auto marks_of = [&](size_t id, size_t slot) -> Marks {
    const auto s = marks[id].find(slot);
    return s == marks[id].end() ? Marks{} : s->second;
  };
  // Where messages start: a window procedure's UINT before its WPARAM, and
  // the parameters the record is given.
  for (const CodeFile& file : code_files) {
    for (const FunctionSite& f : file.functions) {
      for (size_t i = 0; i + 1 < f.parameters.size(); ++i) {
        if (f.parameters[i].type.ends_with("UINT") && f.parameters[i + 1].type.ends_with("WPARAM")) {
          mark(f.key_id, i, kWindowMessage, kWindowMessage);
        }
      }
    }
    for (const RecordSite& r : file.record_values) {
      for (const Atom& atom : Atoms(file, r.value, r.enclosing)) {
        if (atom.kind == Atom::kParameter) mark(file.functions[atom.function].key_id, atom.slot, r.kind, r.kind);
      }
    }
  }
  // Then along the calls until nothing changes. A parameter that a
  // function passes on where a message is sent sends one itself (back
  // from callee to caller); a parameter given a message that a function
  // holds, or the record's type, holds one (on from caller to callee); and
  // a function handed the record's type is where the record is delivered,
  // so calling it sends.
  for (bool changed = true; changed;) {
    changed = false;
    for (const Argument& argument : arguments) {
      const CodeFile& file = code_files[argument.file];
      unsigned callee_sends = 0;
      for (const size_t id : *argument.functions) callee_sends |= marks_of(id, argument.slot).sends;
      for (const Atom& atom : argument.atoms) {
        unsigned sends = 0, receives = 0;
        if (atom.kind == Atom::kParameter) {
          const size_t id = file.functions[atom.function].key_id;
          if (callee_sends) changed |= mark(id, atom.slot, callee_sends, callee_sends);
          receives = marks_of(id, atom.slot).receives;
        } else if (atom.kind == Atom::kRecordRead) {
          sends = receives = atom.mark;
        }
        if (sends || receives) {
          for (const size_t id : *argument.functions) changed |= mark(id, argument.slot, sends, receives);
        }
      }
    }
  }
  // Then every constant that stands as a message.
  MessageFlow flow;
  for (size_t id = 0; id < functions.size(); ++id) {
    for (const auto& [slot, m] : marks[id]) {
      if (m.sends) flow.message_parameters.insert(functions[id].key + " " + std::to_string(slot));
    }
  }
  auto use = [&](const CodeFile& file, const Atom& atom, size_t offset, unsigned kind, bool sent) {
    if (atom.kind != Atom::kConstant || atom.constant.empty() || !kind) return;
    flow.uses.push_back({file.source->path, offset, atom.constant, (kind & kWindowMessage) != 0, sent});
  };
  for (const Argument& argument : arguments) {
    unsigned kind = 0;
    for (const size_t id : *argument.functions) kind |= marks_of(id, argument.slot).sends;
    if (!kind) continue;
    const CodeFile& file = code_files[argument.file];
    for (const Atom& atom : argument.atoms) use(file, atom, file.calls[argument.call].offset, kind, true);
  }
  for (const CodeFile& file : code_files) {
    for (const RecordSite& r : file.record_values) {
      for (const Atom& atom : Atoms(file, r.value, r.enclosing)) use(file, atom, r.offset, r.kind, true);
    }
    // A message compared: what the other side names is a message too.
    for (const CompareSite& compare : file.compares) {
      auto message_kind = [&](std::string_view expression) {
        unsigned kind = 0;
        for (const Atom& atom : Atoms(file, expression, compare.enclosing)) {
          if (atom.kind == Atom::kParameter) {
            const Marks m = marks_of(file.functions[atom.function].key_id, atom.slot);
            kind |= m.sends | m.receives;
          }
          if (atom.kind == Atom::kRecordRead) kind |= atom.mark;
        }
        return kind;
      };
      if (const unsigned kind = message_kind(compare.read)) {
        for (std::string_view value : compare.values) {
          for (const Atom& atom : Atoms(file, value, compare.enclosing)) use(file, atom, compare.offset, kind, false);
        }
      } else if (compare.values.size() == 1) {
        const unsigned kind = message_kind(compare.values[0]);
        for (const Atom& atom : Atoms(file, compare.read, compare.enclosing))
          use(file, atom, compare.offset, kind, false);
      }
    }
  }
  return flow;
}

}  // namespace qvrtest
