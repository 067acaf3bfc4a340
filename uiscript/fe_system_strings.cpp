// The string commands: strvar fills a string variable from a format, and
// setstbl and getstbl keep texts by number in the script's own table.
#include <cstdint>
#include <string>
#include <vector>

#include "script/string_variables.h"
#include "uiscript/fe_integer_format.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_system_command_rows.h"

namespace qn::fesys {
namespace {

// A string variable strvar fills holds at most this many bytes.
constexpr size_t kStrVarTextLimit = 255;
// The values come from words 3 to 6 of the line; later words are not read.
constexpr int32_t kStrVarMaxValues = 4;

}  // namespace

// Without a string variable table, a number in word 1 or a format in word 2, the line changes
// nothing and still returns 0.
int32_t StrVar(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  qnStrVarTable* str_vars = context->system().str_vars;
  int32_t number = 0;
  if (!str_vars || !WordValue(context, text, 1, &number)) return 0;
  const std::string format = Word(context, text, 2);
  if (format.empty()) return 0;
  std::vector<int32_t> values;
  int32_t value = 0;
  // The first word that gives no value ends the list, so values has no gaps and may be empty.
  for (int32_t k = 3; k < 3 + kStrVarMaxValues && WordValue(context, text, k, &value); ++k) values.push_back(value);
  // A format with no values skips FormatIntegers and is stored as plain text, under the same
  // length limit.
  const std::string filled = values.empty() ? qn::fe::CutText(format, kStrVarTextLimit)
                                            : qn::fe::FormatIntegers(format, values, kStrVarTextLimit);
  str_vars->Set(number, filled.c_str());
  return 0;
}

int32_t SetStringTable(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t key = 0;
  if (!WordValue(context, text, 1, &key)) return 0;
  const std::string value = Word(context, text, 2);
  std::map<int32_t, std::string>& table = context->system().string_table;
  // An empty or absent text removes the entry, so the table never holds empty texts; getstbl gives
  // "" for a removed key.
  if (value.empty()) {
    table.erase(key);
  } else {
    table[key] = value;
  }
  return 0;
}

int32_t GetStringTable(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t unused = 0;
  int32_t key = 0;
  if (!WordValue(context, text, 1, &unused) || !WordValue(context, text, 2, &key)) return 0;
  qnStrVarTable* str_vars = context->system().str_vars;
  if (!str_vars) return 0;
  const std::map<int32_t, std::string>& table = context->system().string_table;
  // Looked up with find, not [], so reading an unknown key adds no entry.
  const auto it = table.find(key);
  str_vars->Set(key, it == table.end() ? "" : it->second.c_str());
  return 0;
}

}  // namespace qn::fesys
